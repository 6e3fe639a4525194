// The sort orders the memories and time screens offer for their media lists.

export interface SortChoice {
  value: string;
  sortBy: string;
  ascending: boolean;
  // The key of its label.
  key: string;
}

export const kMediaSortChoices: SortChoice[] = [
  { value: "captured_at:desc", sortBy: "captured_at", ascending: false, key: "time.sortNewest" },
  { value: "captured_at:asc", sortBy: "captured_at", ascending: true, key: "time.sortOldest" },
  { value: "name:desc", sortBy: "name", ascending: false, key: "time.sortName" },
  { value: "size:desc", sortBy: "size", ascending: false, key: "time.sortSize" },
];

export function sortValue(sortBy: string, ascending: boolean): string {
  return `${sortBy}:${ascending ? "asc" : "desc"}`;
}
