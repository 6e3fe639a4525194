// What a month-grouped grid and the viewer read their items from: the months in the
// order shown with their sizes, and the items as far as they are loaded. A source that
// holds its whole list (a search's results, a stack) has every item at hand; a paged
// source (paged-media.ts) loads the pages asked for and drops pages long out of view.
//
// Positions count over the whole list in display order, month after month.

import type { MediaItem } from "@/types/records";
import { compareMonths, groupByMonth } from "./month-groups";
import { layoutMonths, locate, type GridLayout, type MonthSize } from "./month-layout";

export interface MonthRange {
  month: number;
  // Offsets within the month, `to` exclusive.
  from: number;
  to: number;
}

export interface MediaSource {
  // The months in the order shown; the same array until the months change.
  months(): readonly MonthSize[];
  total(): number;
  itemAt(month: number, offset: number): MediaItem | undefined;
  // Asks for the items of these ranges, the most wanted first; answers come later
  // through subscribe.
  want(ranges: readonly MonthRange[]): void;
  at(position: number): MediaItem | undefined;
  // The item at a position, loading it first when it is not at hand; undefined
  // outside the list or when it cannot be loaded.
  load(position: number): Promise<MediaItem | undefined>;
  // The position of an item at hand, or -1.
  positionOf(id: number): number;
  // The items at hand that were loaded with the given one (its page), in list order.
  neighboursOf(id: number): MediaItem[];
  // Takes a changed copy of an item at hand.
  replaceItem(item: MediaItem): void;
  subscribe(listener: () => void): () => void;
  // Changes whenever anything read here may read differently.
  version(): number;
}

// Subscribers and a version counter, for sources to build on.
export class Notifier {
  private readonly listeners = new Set<() => void>();
  private count = 0;

  subscribe = (listener: () => void): (() => void) => {
    this.listeners.add(listener);
    return () => {
      this.listeners.delete(listener);
    };
  };

  version = (): number => this.count;

  changed(): void {
    this.count += 1;
    for (const listener of [...this.listeners]) listener();
  }
}

// Positions over months of these sizes.
export function positionLayout(months: readonly MonthSize[]): GridLayout {
  return layoutMonths(months, { columns: 1, rowHeight: 0, headingHeight: 0, gap: 0 });
}

// A source over a list held whole, grouped by capture month as the grid shows it.
export class ListSource implements MediaSource {
  private readonly groups: MediaItem[][];
  private readonly sizes: MonthSize[];
  private readonly positions: GridLayout;
  private readonly notifier = new Notifier();

  constructor(items: readonly MediaItem[], oldestFirst = false) {
    const grouped = groupByMonth([...items], oldestFirst);
    this.groups = grouped.map((g) => g.items);
    this.sizes = grouped.map((g) => ({ key: g.key, count: g.items.length }));
    this.positions = positionLayout(this.sizes);
  }

  months = () => this.sizes;
  total = () => this.positions.total;
  itemAt = (month: number, offset: number) => this.groups[month]?.[offset];
  want = () => undefined;

  at = (position: number) => {
    const place = locate(this.positions, position);
    return place ? this.itemAt(place.month, place.offset) : undefined;
  };

  load = async (position: number) => this.at(position);

  positionOf = (id: number) => {
    for (const [month, items] of this.groups.entries()) {
      const offset = items.findIndex((item) => item.id === id);
      if (offset >= 0) return this.positions.sections[month].firstPosition + offset;
    }
    return -1;
  };

  neighboursOf = (id: number) => this.groups.find((items) => items.some((item) => item.id === id)) ?? [];

  replaceItem = (item: MediaItem) => {
    for (const [month, items] of this.groups.entries()) {
      const offset = items.findIndex((x) => x.id === item.id);
      if (offset < 0) continue;
      this.groups[month] = items.map((x, i) => (i === offset ? item : x));
      this.notifier.changed();
      return;
    }
  };

  subscribe = this.notifier.subscribe;
  version = this.notifier.version;
}

// Month counts as the core gives them, in the order the grid shows them.
export function monthsInOrder(counts: readonly { month: string; count: number }[], oldestFirst: boolean): MonthSize[] {
  return counts
    .filter((c) => c.count > 0)
    .map((c) => ({ key: c.month, count: c.count }))
    .sort((a, b) => compareMonths(a.key, b.key, oldestFirst));
}
