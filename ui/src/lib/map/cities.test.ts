import { describe, expect, it } from "vitest";
import { cityListOf, countryCodesOf } from "./cities";

const point = (lon: number, lat: number, props: Record<string, unknown>) => ({ type: "Feature", geometry: { type: "Point", coordinates: [lon, lat] }, properties: props });

describe("the city list", () => {
  it("keeps points ranked 8 or better, by rank and then population", () => {
    const list = cityListOf({
      type: "FeatureCollection",
      features: [
        point(1, 1, { NAME: "Small capital", LABELRANK: 1, POP_MAX: 100, ADM0_A3: "AAA" }),
        point(2, 2, { NAME: "Big", LABELRANK: 1, POP_MAX: 9000, ADM0_A3: "AAA" }),
        point(3, 3, { NAME: "Top", LABELRANK: "0", POP_MAX: -99 }),
        point(4, 4, { NAME: "Odd rank", LABELRANK: 50 }),
        point(5, 5, { NAME: "No rank" }),
        point(6, 6, { NAME: "Eight", LABELRANK: 8, POP_MAX: null }),
        { type: "Feature", geometry: { type: "LineString", coordinates: [[0, 0], [1, 1]] }, properties: { LABELRANK: 0 } },
      ],
    });
    expect(list.map((c) => [c.props.NAME, c.rank, c.pop, c.iso])).toEqual([
      ["Top", 0, -99, ""],
      ["Big", 1, 9000, "AAA"],
      ["Small capital", 1, 100, "AAA"],
      ["Eight", 8, 0, ""],
    ]);
    expect(cityListOf(null)).toEqual([]);
  });

  it("reads the country-code table, ignoring entries that are no code", () => {
    expect([...countryCodesOf({ france: "FRA", odd: 3 })]).toEqual([["france", "FRA"]]);
    expect(countryCodesOf([]).size).toBe(0);
  });
});
