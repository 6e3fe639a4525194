import { describe, expect, it } from "vitest";
import type { MediaItem } from "@/types/records";
import { distinctPlaces } from "./memory-figures";

type Placed = Pick<MediaItem, "placeCity" | "placeCountry" | "gpsLat" | "gpsLon">;
const at = (placeCity: string | null, placeCountry: string | null, gpsLat: number | null = null, gpsLon: number | null = null): Placed => ({
  placeCity,
  placeCountry,
  gpsLat,
  gpsLon,
});

describe("the memories screen's places counter", () => {
  // Photos with GPS but no place name counted no place, and the counter asked to add
  // location data beside a map showing their pins.
  it.each([
    ["no place at all", [at(null, null), at(" ", "")], 0],
    ["named places, each pair once", [at("Paris", "France"), at("Paris ", "France"), at("Nice", "France"), at(null, "Norway")], 3],
    ["GPS without names, one per map cell", [at(null, null, 48.86, 2.35), at(null, null, 48.861, 2.352), at(null, null, 35.66, 139.7)], 2],
    ["named photos with GPS by their names", [at("Paris", "France", 48.86, 2.35), at("Paris", "France", 48.9, 2.3), at(null, null, 48.86, 2.35)], 2],
  ])("counts %s", (_name, items, count) => {
    expect(distinctPlaces(items)).toBe(count);
  });
});
