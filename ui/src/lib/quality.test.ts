import { describe, expect, it } from "vitest";
import { aestheticUnit, isStrongPick, qualityKey } from "./quality";

describe("qualityKey", () => {
  it.each([
    [5, "details.qualitySharp"],
    [4.99, "details.qualityOk"],
    [3, "details.qualityOk"],
    [2.9, "details.qualitySoft"],
    [null, null],
    [Number.NaN, null],
  ])("blur %j reads %j", (blur, want) => {
    expect(qualityKey(blur)).toBe(want);
  });
});

describe("strong picks", () => {
  it.each([
    ["the core's middle score", 6.5, 0.5],
    ["the core's lowest score", 3.5, 0],
    ["the core's highest score", 9.5, 1],
    ["a unit score", 0.7, 0.7],
    ["no score", null, null],
  ])("%s maps to the unit scale", (_name, score, want) => {
    expect(aestheticUnit(score)).toBe(want);
  });

  it.each([
    [{ aestheticScore: 8, blurScore: 4 }, true],
    [{ aestheticScore: 0.6, blurScore: 9 }, true],
    [{ aestheticScore: 6.5, blurScore: 9 }, false],
    [{ aestheticScore: 8, blurScore: 3.9 }, false],
    [{ aestheticScore: 8, blurScore: null }, false],
  ])("%j is a strong pick: %s", (item, want) => {
    expect(isStrongPick(item)).toBe(want);
  });
});
