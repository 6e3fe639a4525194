import { describe, expect, it } from "vitest";
import { makeItem } from "@/testing/data";
import { readCovers, withCachedItem } from "./cover-cache";

describe("the cover cache", () => {
  it("drops the oldest entry past its limit, and re-inserting refreshes an entry", () => {
    let cache = new Map();
    for (const id of [1, 2, 3]) cache = withCachedItem(cache, makeItem(id), 3);
    cache = withCachedItem(cache, makeItem(1, { fileName: "new.jpg" }), 3);
    cache = withCachedItem(cache, makeItem(4), 3);
    expect([...cache.keys()]).toEqual([3, 1, 4]);
    expect(cache.get(1)?.fileName).toBe("new.jpg");
  });

  it("reads stored covers leniently", () => {
    expect(readCovers({ a: 7, b: null, c: "7", d: Number.NaN })).toEqual({ a: 7, b: null, c: null, d: null });
  });
});
