// The map data the views share, loaded once per run and derived once: the country
// index of the world outline, the city list, the country-code table and the regions.
// A data set that cannot be read leaves its layer empty; the next caller asks again.

import { useEffect, useState } from "react";
import { cityListOf, countryCodesOf, type City } from "@/lib/map/cities";
import { countryIndexOf, type CountryIndex } from "@/lib/world-map";
import { loadCities, loadCountryCodes, loadRegions, loadWorldAtlas } from "@/platform/map-data";

function derivedOnce<T>(load: () => Promise<unknown>, derive: (data: unknown) => T): () => Promise<T> {
  let derived: Promise<T> | null = null;
  return () => {
    derived ??= load().then(derive);
    derived.catch(() => {
      derived = null;
    });
    return derived;
  };
}

export const countryIndexOnce = derivedOnce(loadWorldAtlas, countryIndexOf);
export const cityListOnce = derivedOnce(loadCities, cityListOf);
export const countryCodesOnce = derivedOnce(loadCountryCodes, countryCodesOf);
export const regionsOnce = derivedOnce(loadRegions, (data) => data);

// Starts reading what the flat map needs first, so it is ready when shown.
export function preloadFlatMapData(): void {
  void cityListOnce().catch(() => undefined);
  void countryIndexOnce().catch(() => undefined);
}

// The value a loader gives, or `empty` until it answers (and when it fails). Nothing
// is loaded while `enabled` is false; once loaded the value stays.
export function useLoaded<T>(load: () => Promise<T>, empty: T, enabled = true): T {
  const [value, setValue] = useState<{ loaded: boolean; value: T }>({ loaded: false, value: empty });
  const wanted = enabled && !value.loaded;
  useEffect(() => {
    if (!wanted) return;
    let current = true;
    load()
      .then((loaded) => {
        if (current) setValue({ loaded: true, value: loaded });
      })
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [load, wanted]);
  return value.value;
}

const kNoCountries: CountryIndex = { countries: [], byName: new Map(), byId: new Map() };
const kNoCities: City[] = [];
const kNoCodes = new Map<string, string>();

export const useCountryIndex = () => useLoaded(countryIndexOnce, kNoCountries);
export const useCityList = () => useLoaded(cityListOnce, kNoCities);
export const useCountryCodes = () => useLoaded(countryCodesOnce, kNoCodes);
export const useRegions = (enabled: boolean) => useLoaded(regionsOnce, null as unknown, enabled);
