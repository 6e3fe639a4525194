import { describe, expect, it } from "vitest";
import { deepEqual } from "./equal";

class Box {
  constructor(readonly value: number) {}
}

describe("deepEqual", () => {
  const shared = new Box(1);
  it.each<[string, unknown, unknown, boolean]>([
    ["the same numbers", 1, 1, true],
    ["NaN and NaN", Number.NaN, Number.NaN, true],
    ["a number and its text", 1, "1", false],
    ["null and an empty record", null, {}, false],
    ["undefined and null", undefined, null, false],
    ["equal nested records", { a: 1, b: { c: [1, 2, { d: "x" }] } }, { b: { c: [1, 2, { d: "x" }] }, a: 1 }, true],
    ["records differing deep inside", { a: { b: [1, 2, 3] } }, { a: { b: [1, 2, 4] } }, false],
    ["a key with an undefined value and no key", { a: 1, b: undefined }, { a: 1 }, true],
    ["no key and a key with an undefined value", { a: 1 }, { a: 1, b: undefined }, true],
    ["a missing key on either side", { a: 1 }, { a: 1, b: 2 }, false],
    ["a key on the left only", { a: 1, b: 2 }, { a: 1 }, false],
    ["the same keys, one undefined on each side", { a: 1, b: undefined }, { a: undefined, b: 1 }, false],
    ["lists of different lengths", [1, 2], [1, 2, 3], false],
    ["a list and a record of the same keys", [1], { 0: 1 }, false],
    ["a record and a list of the same keys", { 0: 1 }, [1], false],
    ["one object of a class", shared, shared, true],
    ["two equal objects of a class", new Box(1), new Box(1), false],
    ["an object of a class and a record of its fields", new Box(1), { value: 1 }, false],
    ["records without prototypes", Object.assign(Object.create(null), { a: 1 }), { a: 1 }, true],
  ])("%s", (_name, a, b, equal) => {
    expect(deepEqual(a, b)).toBe(equal);
    expect(deepEqual(b, a)).toBe(equal);
  });

  it("compares lists of duplicate groups member by member", () => {
    const groups = (protectedId: number) =>
      Array.from({ length: 500 }, (_, g) => ({
        id: `g${g}`,
        bestId: g * 3,
        items: [0, 1, 2].map((i) => ({ id: g * 3 + i, fileSize: 100 + i, isProtected: g * 3 + i === protectedId })),
      }));
    expect(deepEqual(groups(-1), groups(-1))).toBe(true);
    expect(deepEqual(groups(-1), groups(1499))).toBe(false);
  });
});
