import { useT } from "@/lib/i18n/i18n";
import type { YearRange } from "../explorer-figures";

interface YearRangeControlProps {
  first: number;
  last: number;
  range: YearRange;
  onChange: (range: YearRange) => void;
}

// Two sliders between the first and the last capture year; the lower never passes the
// upper. The chosen bounds stand at the ends.
export function YearRangeControl({ first, last, range, onChange }: YearRangeControlProps) {
  const t = useT();
  const slider = "h-1.5 w-28 cursor-pointer accent-[#ef623f]";
  return (
    <div className="flex items-center gap-2 rounded-2xl bg-white/85 px-3 py-1.5 text-xs font-semibold text-sorvi-ink shadow" role="group" aria-label={`${range[0]} – ${range[1]}`}>
      <span data-testid="year-from">{range[0]}</span>
      <input
        type="range"
        min={first}
        max={last}
        value={range[0]}
        aria-label={t("placesExplorer.yearFrom")}
        onChange={(event) => onChange([Math.min(Number(event.target.value), range[1]), range[1]])}
        className={slider}
      />
      <input
        type="range"
        min={first}
        max={last}
        value={range[1]}
        aria-label={t("placesExplorer.yearTo")}
        onChange={(event) => onChange([range[0], Math.max(Number(event.target.value), range[0])])}
        className={slider}
      />
      <span data-testid="year-to">{range[1]}</span>
    </div>
  );
}

const kSomeYear = 2000;

// The control's place, kept empty while the years are read: the controls over the map
// keep their height when it comes, and the map does not frame its pins a second time.
export function YearRangePlace() {
  return (
    <div className="invisible" aria-hidden>
      <YearRangeControl first={kSomeYear} last={kSomeYear} range={[kSomeYear, kSomeYear]} onChange={() => undefined} />
    </div>
  );
}
