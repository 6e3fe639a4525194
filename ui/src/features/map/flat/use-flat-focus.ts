import { useMemo, useState } from "react";
import type { PlacePin } from "@/lib/place-pins";
import { countryByName, countryKey, countryPartOfLabel, type Country, type CountryIndex } from "@/lib/world-map";

// The country every pin names as the last part of its label, or null.
function sharedCountry(labels: string[]): string | null {
  if (labels.length === 0) return null;
  const first = countryPartOfLabel(labels[0]);
  return first !== null && labels.every((label) => countryPartOfLabel(label) === first) ? first : null;
}

export interface FlatFocus {
  // The country all pins name; while there is one, clicks on the map choose nothing.
  shared: string | null;
  // The country the user clicked, while no country is shared.
  clicked: string | null;
  focusName: string | null;
  // The focused country's code in the regions data, when known.
  focusCode: string | null;
  focusCountry: Country | null;
  chooseCountry: (name: string) => void;
  backToWorld: () => void;
}

// The country the flat map focuses on: the one all pins name, else the one the user
// clicked. Pins that come to share a country forget the click, so the world comes back
// when they spread out again.
export function useFlatFocus(pins: PlacePin[], index: CountryIndex, codes: ReadonlyMap<string, string>): FlatFocus {
  const shared = useMemo(() => sharedCountry(pins.map((pin) => pin.label)), [pins]);
  const [clicked, setClicked] = useState<string | null>(null);
  if (shared !== null && clicked !== null) setClicked(null);
  const focusName = shared ?? clicked;
  return {
    shared,
    clicked: shared === null ? clicked : null,
    focusName,
    focusCode: focusName === null ? null : (codes.get(countryKey(focusName)) ?? null),
    focusCountry: focusName === null ? null : countryByName(index, focusName),
    chooseCountry: setClicked,
    backToWorld: () => setClicked(null),
  };
}
