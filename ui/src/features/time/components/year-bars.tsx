import { useT } from "@/lib/i18n/i18n";
import { barHeight, monthOf } from "../calendar-math";
import { formatNumber } from "@/lib/i18n/locale-format";

const kShortMonths = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"];

interface YearBarsProps {
  year: number;
  // Media per month ("YYYY-MM").
  totals: Map<string, number>;
  onOpenMonth: (month: string) => void;
}

// Twelve bars for a year, each as tall as its month's share of the busiest month; a
// month with media opens.
export function YearBars({ year, totals, onOpenMonth }: YearBarsProps) {
  const t = useT();
  const counts = kShortMonths.map((_, i) => totals.get(monthOf(year, i + 1).slice(0, 7)) ?? 0);
  const largest = Math.max(1, ...counts);
  return (
    <ol className="grid grid-cols-12 items-end gap-2" aria-label={String(year)}>
      {kShortMonths.map((short, i) => {
        const count = counts[i];
        const name = t(`time.moShort${short}`);
        return (
          <li key={short} className="flex flex-col items-center gap-1">
            <button
              type="button"
              disabled={count === 0}
              aria-label={`${name} ${year}: ${formatNumber(count)}`}
              onClick={() => onOpenMonth(monthOf(year, i + 1))}
              className="flex h-[80px] w-full items-end justify-center disabled:cursor-default"
            >
              <span
                className={count > 0 ? "w-full rounded-t-lg bg-[#e67e5f] hover:bg-[#c94f37]" : "w-full rounded-t-lg bg-sorvi-border/60"}
                style={{ height: barHeight(count, largest) }}
              />
            </button>
            <span className="text-[11px] font-semibold text-sorvi-muted">{name}</span>
            <span className="text-[11px] tabular-nums text-sorvi-ink">{formatNumber(count)}</span>
          </li>
        );
      })}
    </ol>
  );
}
