import { useEffect, useState } from "react";
import { countriesOf, type Country } from "@/lib/world-map";
import { loadWorldAtlas } from "@/platform/map-data";

// The world's country shapes, loaded once; none while loading or when the map data
// cannot be read.
export function useWorldCountries(): Country[] {
  const [countries, setCountries] = useState<Country[]>([]);
  useEffect(() => {
    let current = true;
    loadWorldAtlas()
      .then((atlas) => {
        if (current) setCountries(countriesOf(atlas));
      })
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, []);
  return countries;
}
