import { describe, expect, it } from "vitest";
import { makeItem } from "@/testing/data";
import type { DuplicateGroup } from "@/types/records";
import { comparisonOf } from "./comparison";

const group = (bestId: number | null, ids = [1, 2, 3]): DuplicateGroup => ({ id: "g", items: ids.map((id) => makeItem(id)), bestId, reason: "exact", confidence: "high" });
const shown = (g: DuplicateGroup, chosen?: number) => {
  const c = comparisonOf(g, chosen);
  return c && [c.left.id, c.right.id, c.suggestedKeeperId, c.initialKeeperId];
};

describe("comparisonOf", () => {
  it.each<[string, DuplicateGroup, number | undefined, (number | null)[] | null]>([
    ["the best item against the first other", group(2), undefined, [2, 1, 2, 2]],
    ["the chosen keeper first", group(2), 3, [3, 1, 2, 3]],
    ["the first item without a best one", group(null), undefined, [1, 2, 1, 1]],
    ["a keeper no longer in the group", group(2), 9, [1, 2, 2, 9]],
    ["no comparison for a single item", group(null, [1]), undefined, null],
  ])("%s", (_name, g, chosen, want) => {
    expect(shown(g, chosen)).toEqual(want);
  });
});
