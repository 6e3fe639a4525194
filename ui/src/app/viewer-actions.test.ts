import { describe, expect, it } from "vitest";
import { makeItem } from "@/testing/data";
import { withoutItem } from "./viewer-actions";

describe("withoutItem", () => {
  const items = [makeItem(1), makeItem(2), makeItem(3)];
  it.each([
    ["keeps showing the same item when another leaves", 2, 1, { items: [items[1], items[2]], index: 1 }],
    ["keeps the position when the shown item leaves", 1, 2, { items: [items[0], items[2]], index: 1 }],
    ["clamps the position when the last shown item leaves", 2, 3, { items: [items[0], items[1]], index: 1 }],
  ])("%s", (_name, shownIndex, removedId, want) => {
    expect(withoutItem({ items, index: shownIndex }, removedId)).toEqual(want);
  });

  it("closes the viewer when its last item leaves", () => {
    expect(withoutItem({ items: [items[0]], index: 0 }, 1)).toBeNull();
  });
});
