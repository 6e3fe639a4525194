// A media source that knows every month's size but holds only some pages of items: the
// pages a grid or the viewer asked for, loaded a few at a time, the most wanted first,
// and at most a fixed number of them, the least recently used going first. So a list of
// any length costs the same memory to browse.
//
// The library can change while it is browsed (a scan adding rows, the watcher, an
// archive). New month sizes come in through relayout(): a month whose size changed
// drops its pages, which are loaded again when wanted, and an answer asked for before
// the change is not taken, so no page mixes rows from before and after and no item is
// shown twice or skipped; a month of the same size keeps showing its pages while they
// are loaded again.

import type { MediaItem } from "@/types/records";
import { Notifier, positionLayout, type MediaSource, type MonthRange } from "./media-source";
import { locate, type GridLayout, type MonthSize } from "./month-layout";

// Loads `limit` items of one month from `offset` on, in list order.
export type PageLoader = (month: string, offset: number, limit: number) => Promise<MediaItem[]>;

export interface PagedMediaOptions {
  pageSize?: number;
  // The most pages held at once.
  maxPages?: number;
  // The most pages asked for at once.
  maxInFlight?: number;
}

interface Page {
  month: string;
  index: number;
  items: MediaItem[];
  generation: number;
  // Loaded before the last relayout: shown until it is loaded again.
  stale: boolean;
  used: number;
}

const pageKey = (month: string, index: number) => `${month}#${index}`;

export class PagedMedia implements MediaSource {
  readonly pageSize: number;
  private readonly maxPages: number;
  private readonly maxInFlight: number;
  private sizes: MonthSize[] = [];
  private positions: GridLayout = positionLayout([]);
  private monthIndex = new Map<string, number>();
  // A month's generation changes with its size; pages and answers carry theirs.
  private generations = new Map<string, number>();
  private nextGeneration = 1;
  private readonly pages = new Map<string, Page>();
  private readonly inFlight = new Map<string, Promise<void>>();
  private readonly failed = new Set<string>();
  private wanted: string[] = [];
  private clock = 0;
  private readonly notifier = new Notifier();

  constructor(
    months: readonly MonthSize[],
    private readonly loader: PageLoader,
    options: PagedMediaOptions = {},
  ) {
    this.pageSize = options.pageSize ?? 100;
    this.maxPages = options.maxPages ?? 24;
    this.maxInFlight = options.maxInFlight ?? 2;
    this.relayout(months);
  }

  // Takes the months as they are now (see the file's note).
  relayout(months: readonly MonthSize[]): void {
    const previous = new Map(this.sizes.map((m) => [m.key, m.count]));
    const generations = new Map<string, number>();
    for (const month of months) {
      const same = previous.get(month.key) === month.count && this.generations.has(month.key);
      generations.set(month.key, same ? this.generations.get(month.key)! : this.nextGeneration++);
    }
    for (const [key, page] of this.pages) {
      if (generations.get(page.month) !== page.generation) this.pages.delete(key);
      else page.stale = true;
    }
    this.sizes = [...months];
    this.generations = generations;
    this.monthIndex = new Map(this.sizes.map((m, i) => [m.key, i]));
    this.positions = positionLayout(this.sizes);
    this.failed.clear();
    this.notifier.changed();
    this.pump();
  }

  months = () => this.sizes;
  total = () => this.positions.total;

  itemAt = (month: number, offset: number): MediaItem | undefined => {
    const size = this.sizes[month];
    if (!size || offset < 0 || offset >= size.count) return undefined;
    const page = this.pages.get(pageKey(size.key, Math.floor(offset / this.pageSize)));
    return page?.items[offset % this.pageSize];
  };

  want = (ranges: readonly MonthRange[]): void => {
    const keys: string[] = [];
    for (const range of ranges) {
      const size = this.sizes[range.month];
      if (!size || range.to <= range.from) continue;
      const last = Math.floor((Math.min(range.to, size.count) - 1) / this.pageSize);
      for (let index = Math.floor(range.from / this.pageSize); index <= last; index += 1) {
        const key = pageKey(size.key, index);
        if (!keys.includes(key)) keys.push(key);
        const page = this.pages.get(key);
        if (page) page.used = ++this.clock;
      }
    }
    // A page that failed is asked for again once it was out of view and is wanted anew.
    for (const key of this.failed) if (!keys.includes(key)) this.failed.delete(key);
    this.wanted = keys;
    this.pump();
  };

  at = (position: number): MediaItem | undefined => {
    const place = locate(this.positions, position);
    return place ? this.itemAt(place.month, place.offset) : undefined;
  };

  load = async (position: number): Promise<MediaItem | undefined> => {
    const place = locate(this.positions, position);
    if (!place) return undefined;
    const month = this.sizes[place.month].key;
    const index = Math.floor(place.offset / this.pageSize);
    if (!this.pages.has(pageKey(month, index))) await this.fetch(month, index);
    return this.at(position);
  };

  positionOf = (id: number): number => {
    for (const page of this.pages.values()) {
      const offset = page.items.findIndex((item) => item.id === id);
      const month = this.monthIndex.get(page.month);
      if (offset >= 0 && month !== undefined) {
        return this.positions.sections[month].firstPosition + page.index * this.pageSize + offset;
      }
    }
    return -1;
  };

  neighboursOf = (id: number): MediaItem[] => {
    for (const page of this.pages.values()) if (page.items.some((item) => item.id === id)) return page.items;
    return [];
  };

  replaceItem = (item: MediaItem): void => {
    let found = false;
    for (const page of this.pages.values()) {
      const offset = page.items.findIndex((x) => x.id === item.id);
      if (offset < 0) continue;
      page.items = page.items.map((x, i) => (i === offset ? item : x));
      found = true;
    }
    if (found) this.notifier.changed();
  };

  subscribe = this.notifier.subscribe;
  version = this.notifier.version;

  // Loads one page unless it is being loaded; resolves when that load settled.
  private fetch(month: string, index: number): Promise<void> {
    const key = pageKey(month, index);
    const running = this.inFlight.get(key);
    if (running) return running;
    const generation = this.generations.get(month);
    const done = this.loader(month, index * this.pageSize, this.pageSize)
      .then((items) => {
        this.failed.delete(key);
        // Asked for before the month changed size: its rows belong to another layout.
        if (generation === undefined || this.generations.get(month) !== generation) return;
        this.pages.set(key, { month, index, items, generation, stale: false, used: ++this.clock });
        this.evict();
        this.notifier.changed();
      })
      .catch(() => {
        // Not asked for again while it stays wanted (see want()).
        this.failed.add(key);
      })
      .finally(() => {
        this.inFlight.delete(key);
        this.pump();
      });
    this.inFlight.set(key, done);
    return done;
  }

  // Starts loading the wanted pages that are missing or stale, as far as the limit of
  // loads at once allows.
  private pump(): void {
    for (const key of this.wanted) {
      if (this.inFlight.size >= this.maxInFlight) return;
      if (this.inFlight.has(key) || this.failed.has(key)) continue;
      const page = this.pages.get(key);
      if (page && !page.stale) continue;
      const at = key.lastIndexOf("#");
      const month = key.slice(0, at);
      if (!this.generations.has(month)) continue;
      void this.fetch(month, Number(key.slice(at + 1)));
    }
  }

  // Drops the least recently used pages beyond the limit, never one still wanted.
  private evict(): void {
    if (this.pages.size <= this.maxPages) return;
    const wanted = new Set(this.wanted);
    const byAge = [...this.pages.entries()].filter(([key]) => !wanted.has(key)).sort((a, b) => a[1].used - b[1].used);
    for (const [key] of byAge) {
      if (this.pages.size <= this.maxPages) return;
      this.pages.delete(key);
    }
  }
}
