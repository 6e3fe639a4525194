// The populated places the flat map labels, from the cities data set: every point
// ranked 8 or better, most prominent first.

export type CityProps = Record<string, unknown>;

export interface City {
  lon: number;
  lat: number;
  // LABELRANK as a number; 99 when it is not one.
  rank: number;
  // POP_MAX as a number; 0 when there is none.
  pop: number;
  // ADM0_A3, the country code; "" when there is none.
  iso: string;
  props: CityProps;
}

export const kMaxCityRank = 8;

function numberOr(value: unknown, fallback: number): number {
  if (value === null || value === undefined || value === "") return fallback;
  const number = Number(value);
  return Number.isFinite(number) ? number : fallback;
}

interface PointFeature {
  geometry?: { type?: unknown; coordinates?: unknown } | null;
  properties?: CityProps | null;
}

// The city list of a GeoJSON FeatureCollection of points, ordered by rank, then by
// population, largest first.
export function cityListOf(collection: unknown): City[] {
  const features = (collection as { features?: unknown } | null)?.features;
  if (!Array.isArray(features)) return [];
  const cities: City[] = [];
  for (const feature of features as PointFeature[]) {
    const geometry = feature?.geometry;
    if (geometry?.type !== "Point" || !Array.isArray(geometry.coordinates)) continue;
    const [lon, lat] = geometry.coordinates as unknown[];
    if (typeof lon !== "number" || typeof lat !== "number" || !Number.isFinite(lon) || !Number.isFinite(lat)) continue;
    const props = feature.properties ?? {};
    const rank = numberOr(props.LABELRANK, 99);
    if (rank > kMaxCityRank) continue;
    const iso = props.ADM0_A3;
    cities.push({ lon, lat, rank, pop: numberOr(props.POP_MAX, 0), iso: typeof iso === "string" ? iso : iso == null ? "" : String(iso), props });
  }
  return cities.sort((a, b) => a.rank - b.rank || b.pop - a.pop);
}

// The country-code table: lower-cased names to three-letter codes.
export function countryCodesOf(table: unknown): Map<string, string> {
  const codes = new Map<string, string>();
  if (table === null || typeof table !== "object" || Array.isArray(table)) return codes;
  for (const [name, code] of Object.entries(table as Record<string, unknown>)) {
    if (typeof code === "string") codes.set(name, code);
  }
  return codes;
}
