import { ImageIcon } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { scrollParentOf } from "@/components/media-grid/scroll-parent";
import { useLanguage, useT } from "@/lib/i18n/i18n";
import { thumbnailUrl } from "@/lib/media-sources";
import { core } from "@/platform";
import type { MediaFilter, MediaItem } from "@/types/records";
import { addDays, lastDayOfMonth, monthTotals, type Bounds } from "../calendar-math";
import { useRangeCounts } from "../hooks/use-range-counts";
import { formatDay, formatNumber } from "@/lib/i18n/locale-format";

interface TimelineModeProps {
  bounds: Bounds;
  filter: MediaFilter;
  useMtimeFallback: boolean;
  // Lists a whole month ("YYYY-MM").
  onFullMonth: (monthKey: string) => void;
  // Lists one day; null asks for the month's first day with media.
  onPickDay: (month: string, day: string | null) => void;
}

const kPreviewMargin = "320px";
const kPreviews = 12;

// The library's months, newest first, each with its total and a few previews that
// load as the card comes near the visible part.
export function TimelineMode(props: TimelineModeProps) {
  const t = useT();
  const { min, max } = props.bounds;
  const range = min && max ? { start: min, endExclusive: addDays(max, 1) } : null;
  const { counts, loading } = useRangeCounts(range, props.filter, props.useMtimeFallback);
  const months = useMemo(() => {
    if (!min || !max) return [];
    return [...monthTotals(counts).entries()]
      .filter(([key, n]) => n > 0 && key >= min.slice(0, 7) && key <= max.slice(0, 7))
      .sort((a, b) => (a[0] < b[0] ? 1 : -1));
  }, [counts, min, max]);

  if (!range) return <p className="text-sm text-sorvi-muted">{t("time.timelineNoBounds")}</p>;
  if (loading && counts.length === 0) return <p className="text-sm text-sorvi-muted">{t("time.timelineLoading")}</p>;
  if (months.length === 0) return <p className="text-sm text-sorvi-muted">{t("time.timelineEmpty")}</p>;
  return (
    <ol className="flex flex-col gap-4" aria-label={t("time.modeTimeline")}>
      {months.map(([key, total]) => (
        <li key={key}>
          <MonthCard monthKey={key} total={total} {...props} />
        </li>
      ))}
    </ol>
  );
}

function MonthCard({ monthKey, total, filter, onFullMonth, onPickDay }: TimelineModeProps & { monthKey: string; total: number }) {
  const t = useT();
  const language = useLanguage();
  const cardRef = useRef<HTMLElement>(null);
  const [near, setNear] = useState(false);
  const [previews, setPreviews] = useState<MediaItem[] | null>(null);
  const month = `${monthKey}-01`;

  // Previews load once, when the card comes within 320 pixels of the visible part (at
  // once where visibility cannot be observed).
  useEffect(() => {
    const card = cardRef.current;
    if (!card || near) return;
    if (typeof IntersectionObserver !== "function") {
      setNear(true);
      return;
    }
    const observer = new IntersectionObserver((entries) => {
      if (entries.some((e) => e.isIntersecting)) setNear(true);
    }, { root: scrollParentOf(card), rootMargin: kPreviewMargin });
    observer.observe(card);
    return () => observer.disconnect();
  }, [near]);

  const filterKey = JSON.stringify(filter);
  useEffect(() => {
    if (!near) return;
    let current = true;
    core
      .getMediaFiltered({
        offset: 0,
        limit: kPreviews,
        sortBy: "captured_at",
        ascending: false,
        filter: { ...(JSON.parse(filterKey) as MediaFilter), capturedAfter: month, capturedBefore: lastDayOfMonth(month) },
      })
      .then((items) => current && setPreviews(items))
      .catch(() => undefined); // the card keeps saying the previews are loading
    return () => {
      current = false;
    };
  }, [near, month, filterKey]);

  const name = formatDay(month, { month: "long", year: "numeric" }, language);
  return (
    <article ref={cardRef} className="sorvi-glass flex flex-col gap-3 rounded-3xl p-4" aria-label={name} data-month={monthKey}>
      <header className="flex flex-wrap items-baseline justify-between gap-2">
        <button type="button" onClick={() => onPickDay(month, null)} className="font-serif text-xl text-sorvi-ink hover:underline">
          {name}
        </button>
        <span className="text-sm text-sorvi-muted">{t("time.timelineMonthTotal", { count: formatNumber(total) })}</span>
        <button type="button" onClick={() => onFullMonth(monthKey)} className="rounded-full border border-sorvi-border bg-white px-3 py-1 text-xs font-semibold">
          {t("time.browseFullMonth")}
        </button>
      </header>
      {previews === null ? (
        <p className="text-xs text-sorvi-muted">{t("time.timelineThumbsLoading")}</p>
      ) : (
        <ul className="grid grid-cols-6 gap-2">
          {previews.map((item) => {
            const src = thumbnailUrl(item);
            const day = (item.capturedAt ?? "").length >= 10 ? (item.capturedAt as string).slice(0, 10) : null;
            return (
              <li key={item.id}>
                <button
                  type="button"
                  aria-label={item.fileName}
                  onClick={() => onPickDay(month, day)}
                  className="grid aspect-square w-full place-items-center overflow-hidden rounded-xl bg-sorvi-elevated"
                >
                  {src ? <img src={src} alt="" loading="lazy" className="size-full object-cover" /> : <ImageIcon className="size-5 text-sorvi-muted" aria-hidden />}
                </button>
              </li>
            );
          })}
        </ul>
      )}
    </article>
  );
}
