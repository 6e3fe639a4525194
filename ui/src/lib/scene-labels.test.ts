import { describe, expect, it } from "vitest";
import { sceneLabelNames, sceneLabels, smartLabelName } from "./scene-labels";

describe("sceneLabels", () => {
  it("reads label objects, trimming names and zeroing scores that are no numbers", () => {
    const text = JSON.stringify([{ label: " beach ", score: 0.7 }, { label: "", score: 1 }, { label: "pool", score: "x" }, "dining", { score: 1 }]);
    expect(sceneLabels(text)).toEqual([
      { label: "beach", score: 0.7 },
      { label: "pool", score: 0 },
    ]);
  });

  it.each([null, "", "  ", "{oops", '{"label":"beach"}'])("gives no labels for %j", (text) => {
    expect(sceneLabels(text)).toEqual([]);
  });
});

describe("sceneLabelNames", () => {
  it.each([
    ["label objects", '[{"label":"beach","score":0.5}]', ["beach"]],
    ["a list of names", '[" beach ", "", "pool"]', ["beach", "pool"]],
    ["one object", '{"label":" hiking "}', ["hiking"]],
    ["a delimited text", 'beach; "pool" | [city],{ski}', ["beach", "pool", "city", "ski"]],
    ["an empty text", "", []],
  ])("reads %s", (_name, text, want) => {
    expect(sceneLabelNames(text)).toEqual(want);
  });

  it("keeps at most 24 names", () => {
    const text = Array.from({ length: 30 }, (_, i) => `tag${i}`).join(",");
    expect(sceneLabelNames(text)).toHaveLength(24);
  });
});

describe("smartLabelName", () => {
  const lookup = (known: Record<string, string>) => ({
    exists: (key: string) => key in known,
    t: (key: string) => known[key],
  });

  it("uses the translated name when there is one", () => {
    expect(smartLabelName("pool_resort", lookup({ "smartLabels.pool_resort": "Pool & resort" }))).toBe("Pool & resort");
  });

  it("capitalises the words of an unknown slug", () => {
    expect(smartLabelName("pool_resort", lookup({}))).toBe("Pool Resort");
  });
});
