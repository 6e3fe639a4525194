import { describe, expect, it } from "vitest";
import { BoxGrid, overlaps, type ScreenBox } from "./box-grid";

const box = (left: number, top: number, width: number, height: number): ScreenBox => ({ left, top, right: left + width, bottom: top + height });

describe("BoxGrid", () => {
  const held = [box(10, 10, 20, 20), box(100, 0, 30, 200), box(-60, -60, 10, 10)];
  const grid = new BoxGrid(held);

  it.each([
    ["inside one", box(15, 15, 2, 2), true],
    ["touching edges only", box(30, 10, 5, 5), false],
    ["across a cell border, far from the box it shares a cell with", box(40, 40, 20, 20), false],
    ["reaching into a tall box from another cell", box(90, 150, 15, 5), true],
    ["at negative coordinates", box(-55, -55, 1, 1), true],
    ["covering everything", box(-1000, -1000, 3000, 3000), true],
    ["with a side that is not a number", { left: Number.NaN, top: 0, right: 10, bottom: 10 }, false],
  ])("%s", (_name, probe, expected) => {
    expect(grid.overlapsAny(probe)).toBe(expected);
    expect(held.some((other) => overlaps(probe, other))).toBe(expected);
  });

  it("answers as testing every box would, boxes added as it goes", () => {
    let seed = 7;
    const random = () => ((seed = (seed * 48271) % 2147483647) / 2147483647) * 600 - 100;
    const grown = new BoxGrid();
    const all: ScreenBox[] = [];
    for (let i = 0; i < 400; i += 1) {
      const probe = box(random(), random(), Math.abs(random()) / 8, Math.abs(random()) / 20);
      expect(grown.overlapsAny(probe)).toBe(all.some((other) => overlaps(probe, other)));
      if (i % 3 === 0) {
        grown.add(probe);
        all.push(probe);
      }
    }
  });
});
