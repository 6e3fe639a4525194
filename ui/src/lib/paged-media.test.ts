import { describe, expect, it } from "vitest";
import { makeItem } from "@/testing/data";
import type { MediaItem } from "@/types/records";
import { PagedMedia, type PagedMediaOptions } from "./paged-media";
import type { MonthSize } from "./month-layout";

// A catalogue of months for the source to page through; each call of its loader is
// recorded and answered when the test says so (or at once).
class Catalogue {
  readonly byMonth = new Map<string, MediaItem[]>();
  readonly calls: { month: string; offset: number; limit: number; answer: () => void; fail: () => void }[] = [];
  answerAtOnce = true;
  private nextId = 1;

  constructor(sizes: MonthSize[]) {
    for (const size of sizes) this.resize(size.key, size.count);
  }

  // Gives the month this many items, new ones at its start (as a scan adds newer photos).
  resize(month: string, count: number): void {
    const items = this.byMonth.get(month) ?? [];
    const added = Array.from({ length: Math.max(0, count - items.length) }, () => makeItem(this.nextId++, { capturedAt: `${month}-01` }));
    this.byMonth.set(month, [...added, ...items].slice(0, count));
  }

  months(keys: string[]): MonthSize[] {
    return keys.map((key) => ({ key, count: this.byMonth.get(key)!.length }));
  }

  list(keys: string[]): number[] {
    return keys.flatMap((key) => this.byMonth.get(key)!.map((item) => item.id));
  }

  loader = (month: string, offset: number, limit: number) =>
    new Promise<MediaItem[]>((resolve, reject) => {
      // The rows as they are when asked for, as the core reads them; the answer may
      // reach the page after the catalogue changed.
      const rows = (this.byMonth.get(month) ?? []).slice(offset, offset + limit);
      const answer = () => resolve(rows);
      this.calls.push({ month, offset, limit, answer, fail: () => reject("database is locked") });
      if (this.answerAtOnce) answer();
    });

  source(keys: string[], options: PagedMediaOptions): PagedMedia {
    return new PagedMedia(this.months(keys), this.loader, options);
  }
}

const settle = () => new Promise((done) => setTimeout(done, 0));
const idsAt = (source: PagedMedia) => Array.from({ length: source.total() }, (_, p) => source.at(p)?.id ?? null);

describe("a paged source", () => {
  const keys = ["2024-05", "2023-01", "0000-00"];

  it.each([1, 3, 100])("reads the whole list in order through pages of %d", async (pageSize) => {
    const catalogue = new Catalogue([
      { key: "2024-05", count: 7 },
      { key: "2023-01", count: 1 },
      { key: "0000-00", count: 4 },
    ]);
    const source = catalogue.source(keys, { pageSize });
    const read = [];
    for (let position = 0; position < source.total(); position += 1) read.push((await source.load(position))?.id);
    expect(read).toEqual(catalogue.list(keys));
    expect(await source.load(source.total())).toBeUndefined();
    expect(catalogue.calls).toHaveLength([7, 1, 4].reduce((sum, n) => sum + Math.ceil(n / pageSize), 0));
  });

  it("asks for the pages wanted, the most wanted first and a few at a time", async () => {
    const catalogue = new Catalogue([{ key: "2024-05", count: 50 }]);
    catalogue.answerAtOnce = false;
    const source = catalogue.source(["2024-05"], { pageSize: 10, maxInFlight: 2 });
    source.want([{ month: 0, from: 25, to: 50 }]);
    expect(catalogue.calls.map((c) => c.offset)).toEqual([20, 30]);
    // The view moved on before the answers came: what is no longer in view is not asked.
    source.want([{ month: 0, from: 0, to: 12 }]);
    catalogue.calls[0].answer();
    await settle();
    expect(catalogue.calls.map((c) => c.offset)).toEqual([20, 30, 0]);
    catalogue.calls[1].answer();
    await settle();
    expect(catalogue.calls.map((c) => c.offset)).toEqual([20, 30, 0, 10]);
  });

  it("holds no more pages than its limit, never dropping one in view", async () => {
    const catalogue = new Catalogue([{ key: "2024-05", count: 1000 }]);
    const source = catalogue.source(["2024-05"], { pageSize: 10, maxPages: 4 });
    for (let from = 0; from < 1000; from += 20) {
      source.want([{ month: 0, from, to: from + 20 }]);
      await settle();
    }
    const held = idsAt(source).filter((id) => id !== null);
    expect(held).toHaveLength(40);
    expect(held).toEqual(catalogue.list(["2024-05"]).slice(960));
  });

  // A scan added photos to a month while it was browsed: a page asked for before came
  // back from the grown month and showed an item twice.
  it("drops the pages of a month that changed size, and an answer asked for before the change", async () => {
    const catalogue = new Catalogue([
      { key: "2024-05", count: 8 },
      { key: "2023-01", count: 6 },
    ]);
    const keys = ["2024-05", "2023-01"];
    const source = catalogue.source(keys, { pageSize: 5 });
    source.want([{ month: 0, from: 0, to: 5 }, { month: 1, from: 0, to: 6 }]);
    await settle();
    catalogue.answerAtOnce = false;
    source.want([{ month: 0, from: 5, to: 8 }]);
    const before = catalogue.calls.at(-1)!;

    catalogue.resize("2024-05", 11);
    source.relayout(catalogue.months(keys));
    before.answer();
    await settle();
    expect(source.total()).toBe(17);
    // The grown month shows nothing it read before; the other keeps showing its items.
    expect(idsAt(source)).toEqual([...Array(11).fill(null), ...catalogue.list(["2023-01"])]);

    source.want([{ month: 0, from: 0, to: 11 }, { month: 1, from: 0, to: 6 }]);
    while (catalogue.calls.some((call) => call !== before)) {
      const pending = catalogue.calls.splice(0);
      for (const call of pending) if (call !== before) call.answer();
      await settle();
    }
    expect(idsAt(source)).toEqual(catalogue.list(keys));
  });

  it("asks again for a page that failed only once it is wanted anew", async () => {
    const catalogue = new Catalogue([{ key: "2024-05", count: 30 }]);
    catalogue.answerAtOnce = false;
    const source = catalogue.source(["2024-05"], { pageSize: 10 });
    source.want([{ month: 0, from: 0, to: 10 }]);
    catalogue.calls[0].fail();
    await settle();
    source.want([{ month: 0, from: 0, to: 10 }]);
    expect(catalogue.calls).toHaveLength(1);
    source.want([{ month: 0, from: 20, to: 30 }]);
    source.want([{ month: 0, from: 0, to: 10 }]);
    expect(catalogue.calls.map((c) => c.offset)).toEqual([0, 20, 0]);
  });

  it("finds the items at hand by id, with the page they came with, and takes changed copies", async () => {
    const catalogue = new Catalogue([
      { key: "2024-05", count: 4 },
      { key: "2023-01", count: 3 },
    ]);
    const source = catalogue.source(["2024-05", "2023-01"], { pageSize: 2 });
    const item = (await source.load(5))!;
    expect(source.positionOf(item.id)).toBe(5);
    expect(source.positionOf(catalogue.list(["2024-05"])[0])).toBe(-1);
    expect(source.neighboursOf(item.id).map((x) => x.id)).toEqual(catalogue.list(["2023-01"]).slice(0, 2));
    const before = source.version();
    source.replaceItem({ ...item, isProtected: true });
    expect(source.at(5)?.isProtected).toBe(true);
    expect(source.version()).toBeGreaterThan(before);
  });
});
