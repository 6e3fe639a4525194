import { useLanguage, useT } from "@/lib/i18n/i18n";
import { allowedMonths, monthForYear, monthNumber, pickerYears, yearOf, type Bounds } from "../calendar-math";
import { formatDay } from "@/lib/i18n/locale-format";

interface MonthYearPickerProps {
  month: string;
  bounds: Bounds;
  onPick: (year: number, month: number) => void;
}

export function longMonthName(month: number, language: string): string {
  return formatDay({ year: 2000, month, day: 15 }, { month: "long" }, language);
}

// A year and a month choice within the library's span; months outside it are offered
// but disabled.
export function MonthYearPicker({ month, bounds, onPick }: MonthYearPickerProps) {
  const t = useT();
  const language = useLanguage();
  const year = yearOf(month);
  const allowed = allowedMonths(year, bounds);
  const select = "rounded-xl border border-sorvi-border bg-white px-2 py-1.5 text-sm";
  return (
    <div className="flex items-center gap-2 rounded-2xl border border-sorvi-border bg-white p-2 shadow-lg">
      <select
        aria-label={t("calendar.selectYear")}
        value={year}
        onChange={(event) => {
          const chosen = Number(event.target.value);
          onPick(chosen, monthForYear(chosen, monthNumber(month), bounds));
        }}
        className={select}
      >
        {pickerYears(bounds, year).map((y) => (
          <option key={y} value={y}>
            {y}
          </option>
        ))}
      </select>
      <select aria-label={t("calendar.selectMonth")} value={monthNumber(month)} onChange={(event) => onPick(year, Number(event.target.value))} className={select}>
        {allowed.map((ok, i) => (
          <option key={i} value={i + 1} disabled={!ok}>
            {longMonthName(i + 1, language)}
          </option>
        ))}
      </select>
    </div>
  );
}
