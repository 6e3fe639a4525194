import { useMemo } from "react";

// The same object for as long as a JSON-like value (a filter, a query) keeps the same
// contents, so that an effect that lists it runs again when its contents change and
// not on every render that built it anew.
export function useStableValue<T>(value: T): T {
  const key = JSON.stringify(value) ?? "null";
  return useMemo(() => JSON.parse(key) as T, [key]);
}
