import { BookOpen, Sparkles } from "lucide-react";
import { PathText } from "@/components/path-text";
import { cn } from "@/lib/cn";
import { useLanguage, useT } from "@/lib/i18n/i18n";
import { thumbnailUrl } from "@/lib/media-sources";
import { monthHeading } from "@/lib/month-groups";
import { pinLabelText, placeText, type PlacePin } from "@/lib/place-pins";
import type { MediaItem } from "@/types/records";
import { bucketDateText, dayText, type MonthBucket, type TravelRecords } from "../explorer-figures";
import { formatNumber } from "@/lib/i18n/locale-format";

interface ExplorerSideProps {
  selected: PlacePin | null;
  // The selected place's items, newest first: its newest ones where it has many.
  items: MediaItem[];
  // How many items the place has, all of them; null while they are counted.
  count: number | null;
  buckets: MonthBucket[];
  coverOf: (bucket: MonthBucket) => MediaItem;
  // How many items the month has, all of them.
  countOf: (bucket: MonthBucket) => number;
  chosenBucketId: string | null;
  pinsCount: number;
  countriesCount: number;
  records: TravelRecords;
  onRelive: () => void;
  onBucket: (bucketId: string) => void;
  onItem: (itemId: number) => void;
  onOpenLibrary: () => void;
}

const kStripLimit = 24;

function Thumb({ item, className }: { item: MediaItem | null; className?: string }) {
  const src = item ? thumbnailUrl(item) : null;
  return (
    <span className={cn("flex shrink-0 items-center justify-center overflow-hidden rounded-xl bg-sorvi-elevated text-xs text-sorvi-muted", className)}>
      {src ? <img src={src} alt="" className="size-full object-cover" loading="lazy" /> : "—"}
    </span>
  );
}

const kRecordRows: { key: keyof TravelRecords; label: string }[] = [
  { key: "northernmost", label: "placesExplorer.northernmost" },
  { key: "southernmost", label: "placesExplorer.southernmost" },
  { key: "easternmost", label: "placesExplorer.easternmost" },
  { key: "westernmost", label: "placesExplorer.westernmost" },
];

// The side column: the selected place with its month cards (or its items), the
// figures, the travel records and a few ideas. It narrows on small windows so the map
// beside it keeps the larger share.
export function ExplorerSide(props: ExplorerSideProps) {
  const t = useT();
  const language = useLanguage();
  const { selected, items, buckets } = props;
  const heading = (key: string) => <h2 className="font-serif text-lg text-sorvi-ink">{t(key)}</h2>;
  return (
    <aside className="flex w-[clamp(280px,38%,420px)] shrink-0 flex-col gap-4 overflow-y-auto pb-2" aria-label={t("placesExplorer.selectedPlace")}>
      <section className="sorvi-glass flex flex-col gap-3 rounded-3xl p-4">
        <p className="text-xs font-semibold uppercase tracking-wide text-sorvi-muted">{t("placesExplorer.selectedPlace")}</p>
        <p className="font-serif text-xl text-sorvi-ink" data-testid="selected-place">
          {selected ? pinLabelText(selected.label, t) : "—"}
        </p>
        <p className="text-sm text-[#5f6875]">
          {props.count === null ? t("placesExplorer.itemsCounting") : t("placesExplorer.itemsCount", { count: formatNumber(props.count) })}
        </p>
        <div className="flex flex-wrap gap-2">
          <button type="button" disabled={!selected || items.length === 0} onClick={props.onRelive} className="sorvi-cta flex items-center gap-1.5 rounded-2xl px-4 py-2 text-sm font-semibold disabled:opacity-50">
            <Sparkles className="size-4" aria-hidden />
            {t("placesExplorer.relive")}
          </button>
          <button type="button" disabled={!selected} onClick={props.onOpenLibrary} className="flex items-center gap-1.5 rounded-2xl border border-sorvi-border bg-white px-4 py-2 text-sm font-semibold disabled:opacity-50">
            <BookOpen className="size-4" aria-hidden />
            {t("placesExplorer.openInLibrary")}
          </button>
        </div>
        <dl className="grid grid-cols-2 gap-2">
          {[
            { label: t("placesExplorer.statPins"), value: props.pinsCount },
            { label: t("placesExplorer.statCountries"), value: props.countriesCount },
          ].map((figure) => (
            <div key={figure.label} className="rounded-2xl bg-white/70 px-3 py-2">
              <dt className="text-xs text-sorvi-muted">{figure.label}</dt>
              <dd className="font-serif text-2xl text-sorvi-ink">{formatNumber(figure.value)}</dd>
            </div>
          ))}
        </dl>
      </section>

      <section className="sorvi-glass flex flex-col gap-2 rounded-3xl p-4" aria-label={t("placesExplorer.momentsTitle")}>
        {heading("placesExplorer.momentsTitle")}
        <p className="text-xs text-sorvi-muted">{t("placesExplorer.momentsHint")}</p>
        {buckets.length > 0 ? (
          <ul className="flex flex-col gap-2">
            {buckets.map((bucket) => (
              <li key={bucket.bucketId}>
                <button
                  type="button"
                  data-bucket-id={bucket.bucketId}
                  aria-pressed={bucket.bucketId === props.chosenBucketId}
                  onClick={() => props.onBucket(bucket.bucketId)}
                  className={cn(
                    "flex w-full items-center gap-3 rounded-2xl border p-2 text-start",
                    bucket.bucketId === props.chosenBucketId ? "border-[#f2c9b3] bg-[#ffe7d8]" : "border-sorvi-border bg-white/70 hover:bg-sorvi-elevated",
                  )}
                >
                  <Thumb item={props.coverOf(bucket)} className="size-14" />
                  <span className="flex flex-col">
                    <span className="text-sm font-semibold text-sorvi-ink">{monthHeading(bucket.monthKey, language)}</span>
                    <span className="text-xs text-[#5f6875]">{bucketDateText(bucket, language)}</span>
                    <span className="text-xs text-sorvi-muted">{t("placesExplorer.itemsCount", { count: formatNumber(props.countOf(bucket)) })}</span>
                  </span>
                </button>
              </li>
            ))}
          </ul>
        ) : items.length > 0 ? (
          <ul className="grid grid-cols-4 gap-2">
            {items.slice(0, kStripLimit).map((item) => (
              <li key={item.id}>
                <button type="button" onClick={() => props.onItem(item.id)} className="flex w-full flex-col gap-1 text-start" title={item.fileName}>
                  <Thumb item={item} className="aspect-square w-full" />
                  <span className="truncate text-[11px] text-[#5f6875]">{item.capturedAt ? dayText(item.capturedAt.slice(0, 10), language) : <PathText path={item.fileName} />}</span>
                </button>
              </li>
            ))}
          </ul>
        ) : (
          <p className="text-sm text-sorvi-muted">{t("placesExplorer.emptyPlace")}</p>
        )}
      </section>

      <section className="sorvi-glass flex flex-col gap-2 rounded-3xl p-4" aria-label={t("placesExplorer.travelRecords")}>
        {heading("placesExplorer.travelRecords")}
        <ul className="flex flex-col gap-2">
          {kRecordRows.map(({ key, label }) => {
            const item = props.records[key];
            return (
              <li key={key} className="flex items-center gap-3" data-record={key}>
                <Thumb item={item} className="size-10" />
                <span className="flex min-w-0 flex-col">
                  <span className="text-xs font-semibold uppercase tracking-wide text-sorvi-muted">{t(label)}</span>
                  <span className="truncate text-sm text-sorvi-ink">{(item && placeText(item)) || "—"}</span>
                  <span className="text-xs text-[#5f6875]">{item?.capturedAt ? dayText(item.capturedAt.slice(0, 10), language) : ""}</span>
                </span>
              </li>
            );
          })}
        </ul>
      </section>

      <section className="sorvi-glass flex flex-col gap-1 rounded-3xl p-4 text-sm text-[#5f6875]">
        {heading("placesExplorer.ideasTitle")}
        <p>{t("placesExplorer.ideaTour")}</p>
        <p>{t("placesExplorer.ideaOnThisDay")}</p>
        <p>{t("placesExplorer.ideaHeat")}</p>
      </section>
    </aside>
  );
}
