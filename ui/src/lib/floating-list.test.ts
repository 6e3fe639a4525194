import { describe, expect, it } from "vitest";
import { listPlacement } from "./floating-list";

const field = (top: number) => ({ top, bottom: top + 30, left: 20, width: 200 });

describe("a floating list's place", () => {
  it.each([
    ["below, with room to spare", 100, 800, { top: 134, bottom: null, maxHeight: 160 }],
    ["below, just enough room", 500, 630, { top: 534, bottom: null, maxHeight: 96 }],
    ["above, when below is cramped and above is larger", 700, 800, { top: null, bottom: 104, maxHeight: 160 }],
    ["below, when both are cramped and below is larger", 40, 160, { top: 74, bottom: null, maxHeight: 86 }],
    ["never shorter than 48", 10, 60, { top: 44, bottom: null, maxHeight: 48 }],
  ])("%s", (_name, top, viewport, expected) => {
    expect(listPlacement(field(top), viewport)).toEqual({ left: 20, width: 200, ...expected });
  });
});
