import type { Country } from "@/lib/world-map";
import { useCountryIndex } from "./map-data";

// The world's country shapes, loaded once; none while loading or when the map data
// cannot be read.
export function useWorldCountries(): Country[] {
  return useCountryIndex().countries;
}
