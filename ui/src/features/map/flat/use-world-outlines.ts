import { useEffect, useState } from "react";
import type { CountryIndex } from "@/lib/world-map";
import { readyWorldOutlines, worldOutlines, type CountryPath } from "./country-paths";

const kNoOutlines: CountryPath[] = [];

// The world's outlines at their traced size: none until traced.
export function useWorldOutlines(index: CountryIndex): CountryPath[] {
  const [traced, setTraced] = useState<{ index: CountryIndex; paths: CountryPath[] } | null>(null);
  const ready = readyWorldOutlines(index);
  useEffect(() => {
    if (ready !== null || index.countries.length === 0) return;
    let current = true;
    void worldOutlines(index).then((paths) => {
      if (current) setTraced({ index, paths });
    });
    return () => {
      current = false;
    };
  }, [index, ready]);
  return ready ?? (traced?.index === index ? traced.paths : kNoOutlines);
}
