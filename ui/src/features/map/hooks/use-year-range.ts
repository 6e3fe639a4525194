import { useMemo, useState } from "react";
import type { YearRange } from "../explorer-figures";

export interface YearRangeChoice {
  // The capture years present, oldest first.
  years: number[];
  // The years shown; null when no item has a capture year.
  range: YearRange | null;
  chooseRange: (range: YearRange) => void;
}

// The capture years the explorer shows: every year until the user narrows them, and
// every year again once the first or the last year changes. The range keeps its
// identity while it stands for the same years.
export function useYearRange(years: number[]): YearRangeChoice {
  const first = years.at(0) ?? null;
  const last = years.at(-1) ?? null;
  const yearsKey = first === null ? "" : `${first}-${last}`;
  const [chosen, setChosen] = useState<{ key: string; range: YearRange } | null>(null);
  const chosenRange = chosen?.key === yearsKey ? chosen.range : null;
  const range = useMemo((): YearRange | null => {
    if (first === null || last === null) return null;
    return chosenRange ?? [first, last];
  }, [first, last, chosenRange]);
  return { years, range, chooseRange: (next) => setChosen({ key: yearsKey, range: next }) };
}
