import { ImageIcon } from "lucide-react";
import { cn } from "@/lib/cn";
import { keyExists, useT } from "@/lib/i18n/i18n";
import { thumbnailUrl } from "@/lib/media-sources";
import { smartLabelName } from "@/lib/scene-labels";
import type { MediaItem, PersonSummary } from "@/types/records";
import type { MemoryBucket } from "../buckets";
import { bucketPeopleText, bucketTags, bucketTypeKey } from "../memory-figures";
import { FavouriteStar } from "./bucket-card";
import { formatNumber } from "@/lib/i18n/locale-format";

interface DetailColumnProps {
  bucket: MemoryBucket | null;
  cover: MediaItem | null;
  // The bucket's newest media, newest first: the cover choices.
  items: MediaItem[];
  people: PersonSummary[];
  storedCover: number | null;
  onSetCover: (mediaId: number | null) => void;
  onRelive: () => void;
  onOpenLibrary: () => void;
  onCreateExport: () => void;
  onProtectedToggle: (id: number, value: boolean) => void;
}

function Picture({ item, className }: { item: MediaItem | null; className?: string }) {
  const src = item ? thumbnailUrl(item) : null;
  return (
    <span className={cn("grid place-items-center overflow-hidden rounded-2xl bg-sorvi-elevated", className)}>
      {src ? <img src={src} alt="" className="size-full object-cover" /> : <ImageIcon className="size-5 text-sorvi-muted" aria-hidden />}
    </span>
  );
}

// The selected memory: its pictures, facts, cover choice, tags and what can be done
// with it.
export function DetailColumn(props: DetailColumnProps) {
  const t = useT();
  const { bucket, items } = props;
  if (!bucket) {
    return <p className="sorvi-glass rounded-3xl p-5 text-sm text-sorvi-muted">{t("memoriesScreen.detailPickMoment")}</p>;
  }
  const hero = props.cover ?? items[0] ?? null;
  const extras = [0, 1].map((i) => bucket.extraCovers[i] ?? null);
  const labelName = (slug: string) => smartLabelName(slug, { exists: keyExists, t });
  const tags = bucketTags(bucket, items, { label: labelName, indoor: t("indoorOutdoor.indoor"), outdoor: t("indoorOutdoor.outdoor") });
  const fields: [string, string][] = [
    [t("memoriesScreen.detailDateRange"), bucket.dateRangeLabel],
    [t("memoriesScreen.detailPlace"), bucket.placeLabel || "-"],
    [t("memoriesScreen.detailPeople"), bucketPeopleText(bucket, props.people, (count) => t("memoriesScreen.facesDetected", { count }))],
    [t("memoriesScreen.detailType"), t(bucketTypeKey(bucket.kind))],
    [t("memoriesScreen.detailPhotos"), formatNumber(bucket.photos)],
    [t("memoriesScreen.detailVideos"), formatNumber(bucket.videos)],
  ];
  const button = "rounded-2xl border border-sorvi-border bg-white px-3 py-2 text-sm font-semibold disabled:opacity-50";
  return (
    <section className="sorvi-glass flex flex-col gap-4 rounded-3xl p-5" aria-label={bucket.title}>
      <div className="grid grid-cols-3 gap-2">
        <div className="relative col-span-2 row-span-2 aspect-square">
          <Picture item={hero} className="size-full" />
          {hero ? <FavouriteStar item={hero} onToggle={props.onProtectedToggle} className="absolute end-2 top-2" /> : null}
        </div>
        {extras.map((item, i) => (
          <Picture key={i} item={item} className="aspect-square" />
        ))}
      </div>
      <h2 className="font-serif text-2xl text-sorvi-ink">{bucket.title}</h2>
      <dl className="grid grid-cols-2 gap-x-4 gap-y-2 text-sm">
        {fields.map(([label, value]) => (
          <div key={label} className="flex flex-col">
            <dt className="text-xs text-sorvi-muted">{label}</dt>
            <dd className="font-medium text-sorvi-ink">{value}</dd>
          </div>
        ))}
      </dl>
      <div className="flex flex-col gap-2">
        <div className="flex items-center justify-between">
          <h3 className="text-xs font-semibold uppercase tracking-wide text-sorvi-muted">{t("memoriesScreen.coverLabel")}</h3>
          {props.storedCover !== null ? (
            <button type="button" onClick={() => props.onSetCover(null)} className="text-xs font-semibold text-[#ef623f] hover:underline">
              {t("memoriesScreen.resetCoverAuto")}
            </button>
          ) : null}
        </div>
        <ul className="flex gap-1.5 overflow-x-auto pb-1" aria-label={t("memoriesScreen.coverLabel")}>
          {items.map((item) => (
            <li key={item.id} className="shrink-0">
              <button
                type="button"
                title={t("memoriesScreen.useAsCover")}
                aria-label={`${t("memoriesScreen.useAsCover")}: ${item.fileName}`}
                aria-pressed={props.storedCover === item.id}
                onClick={() => props.onSetCover(item.id)}
                className={cn("block size-12 overflow-hidden rounded-xl border-2", props.storedCover === item.id ? "border-[#ef623f]" : "border-transparent")}
              >
                <Picture item={item} className="size-full rounded-lg" />
              </button>
            </li>
          ))}
        </ul>
      </div>
      {tags.length > 0 ? (
        <ul className="flex flex-wrap gap-1.5">
          {tags.map((tag) => (
            <li
              key={`${tag.slug}-${tag.text}`}
              className={cn("rounded-full px-2.5 py-1 text-xs", tag.highlighted ? "bg-[#e4f4ef] text-[#168f83]" : "bg-[#ffe7d8] text-[#c94f37]")}
            >
              {tag.text}
            </li>
          ))}
        </ul>
      ) : null}
      <div className="flex flex-wrap gap-2">
        <button type="button" disabled={bucket.itemCount === 0} onClick={props.onRelive} className="sorvi-cta rounded-2xl px-4 py-2 text-sm font-semibold disabled:opacity-50">
          {t("memoriesScreen.relive")}
        </button>
        <button type="button" onClick={props.onOpenLibrary} className={button}>
          {t("time.openInLibrary")}
        </button>
        <button type="button" onClick={props.onCreateExport} className={button}>
          {t("people.createExport")}
        </button>
      </div>
    </section>
  );
}
