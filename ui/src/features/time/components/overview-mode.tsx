import { ChevronLeft, ChevronRight } from "lucide-react";
import { useState } from "react";
import { useT } from "@/lib/i18n/i18n";
import type { MediaFilter } from "@/types/records";
import { clampYear, monthTotals, yearOf, type Bounds } from "../calendar-math";
import { useRangeCounts } from "../hooks/use-range-counts";
import { YearBars } from "./year-bars";

interface OverviewModeProps {
  bounds: Bounds;
  filter: MediaFilter;
  useMtimeFallback: boolean;
  onOpenMonth: (month: string) => void;
}

// One year at a time as twelve bars; a month with media opens in the calendar.
export function OverviewMode(props: OverviewModeProps) {
  const t = useT();
  const { bounds } = props;
  if (!bounds.min || !bounds.max) return <p className="text-sm text-sorvi-muted">{t("time.overviewNoBounds")}</p>;
  return <YearOverview {...props} firstYear={yearOf(bounds.min)} lastYear={yearOf(bounds.max)} />;
}

function YearOverview({ bounds, filter, useMtimeFallback, onOpenMonth, firstYear, lastYear }: OverviewModeProps & { firstYear: number; lastYear: number }) {
  const t = useT();
  const [year, setYear] = useState(lastYear);
  const shown = clampYear(year, bounds);
  const { counts, loading } = useRangeCounts({ start: `${shown}-01-01`, endExclusive: `${shown + 1}-01-01` }, filter, useMtimeFallback);
  const nav = "rounded-full border border-sorvi-border bg-white p-1.5 disabled:opacity-40";
  return (
    <section className="flex flex-col gap-4" aria-label={t("time.modeOverview")}>
      <div className="flex items-center justify-between">
        <button type="button" aria-label={t("time.prevYear")} disabled={shown <= firstYear} onClick={() => setYear(shown - 1)} className={nav}>
          <ChevronLeft className="size-4 rtl:rotate-180" aria-hidden />
        </button>
        <h3 className="font-serif text-xl text-sorvi-ink">{shown}</h3>
        <button type="button" aria-label={t("time.nextYear")} disabled={shown >= lastYear} onClick={() => setYear(shown + 1)} className={nav}>
          <ChevronRight className="size-4 rtl:rotate-180" aria-hidden />
        </button>
      </div>
      <p className="text-sm text-sorvi-muted">{loading ? t("time.overviewLoading") : t("time.overviewLead")}</p>
      <YearBars year={shown} totals={monthTotals(counts)} onOpenMonth={onOpenMonth} />
    </section>
  );
}
