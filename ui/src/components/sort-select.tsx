import { useT } from "@/lib/i18n/i18n";
import { kMediaSortChoices, sortValue } from "@/lib/sort-choices";

interface SortSelectProps {
  label: string;
  sortBy: string;
  sortAsc: boolean;
  setSort: (sortBy: string, ascending: boolean) => void;
}

// "Newest first", "Oldest first", "Name" or "Size" for a media list.
export function SortSelect({ label, sortBy, sortAsc, setSort }: SortSelectProps) {
  const t = useT();
  return (
    <label className="flex items-center gap-2 text-sm text-sorvi-muted">
      {label}
      <select
        value={sortValue(sortBy, sortAsc)}
        onChange={(event) => {
          const choice = kMediaSortChoices.find((c) => c.value === event.target.value);
          if (choice) setSort(choice.sortBy, choice.ascending);
        }}
        className="rounded-xl border border-sorvi-border bg-white px-2 py-1.5 text-sorvi-ink"
      >
        {kMediaSortChoices.map((choice) => (
          <option key={choice.value} value={choice.value}>
            {t(choice.key)}
          </option>
        ))}
      </select>
    </label>
  );
}
