// The map data the views share, loaded once per run and derived once: the country
// index of the world outline, the city list, the country-code table and the regions.
// A data set that cannot be read leaves its layer empty; the next caller asks again.

import { useEffect, useState } from "react";
import { cityListOf, countryCodesOf, type City } from "@/lib/map/cities";
import { countryIndexOf, type CountryIndex } from "@/lib/world-map";
import { loadCities, loadCountryCodes, loadRegions, loadWorldAtlas } from "@/platform/map-data";

// A loader whose value, once it has arrived, can also be read at once: a view drawn
// again later starts from it instead of drawing once without it.
export interface LoadedOnce<T> {
  (): Promise<T>;
  ready(): T | undefined;
}

function derivedOnce<T>(load: () => Promise<unknown>, derive: (data: unknown) => T): LoadedOnce<T> {
  let derived: Promise<T> | null = null;
  let value: { of: T } | null = null;
  const once = () => {
    derived ??= load().then(derive);
    derived.then(
      (ready) => {
        value = { of: ready };
      },
      () => {
        derived = null;
      },
    );
    return derived;
  };
  return Object.assign(once, { ready: () => value?.of });
}

// The country index: the atlas's shapes with their boxes, made in one short task.
export const countryIndexOnce = derivedOnce(loadWorldAtlas, countryIndexOf);
export const cityListOnce = derivedOnce(loadCities, cityListOf);
export const countryCodesOnce = derivedOnce(loadCountryCodes, countryCodesOf);
export const regionsOnce = derivedOnce(loadRegions, (data) => data);

// Starts reading what the flat map needs first, so it is ready when shown. The city
// names come after the pins (useCityList), so the city list is not read here.
export function preloadFlatMapData(): void {
  void countryIndexOnce().catch(() => undefined);
}

// The value a loader gives, or `empty` until it answers (and when it fails). Nothing
// is loaded while `enabled` is false; once loaded the value stays.
export function useLoaded<T>(load: LoadedOnce<T>, empty: T, enabled = true): T {
  const [value, setValue] = useState<{ loaded: boolean; value: T }>(() => {
    const ready = enabled ? load.ready() : undefined;
    return ready === undefined ? { loaded: false, value: empty } : { loaded: true, value: ready };
  });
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
// The city list, read once `enabled`, or at once when it has been read before.
export const useCityList = (enabled = true) => useLoaded(cityListOnce, kNoCities, enabled || cityListOnce.ready() !== undefined);
export const useCountryCodes = () => useLoaded(countryCodesOnce, kNoCodes);
export const useRegions = (enabled: boolean) => useLoaded(regionsOnce, null as unknown, enabled);
