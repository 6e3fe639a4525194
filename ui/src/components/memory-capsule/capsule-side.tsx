import { X } from "lucide-react";
import { useMemo, useState, type ReactNode } from "react";
import { CaptureKindSelect, currentCaptureKind } from "@/components/capture-kind-select";
import { Combobox } from "@/components/combobox";
import { ManualPeopleSection } from "@/components/manual-people/manual-people-section";
import { cn } from "@/lib/cn";
import { indoorOutdoorText } from "@/lib/format";
import { keyExists, useT } from "@/lib/i18n/i18n";
import { placeText } from "@/lib/place-pins";
import { smartLabelName } from "@/lib/scene-labels";
import { core } from "@/platform";
import type { MediaItem, PersonSummary } from "@/types/records";
import {
  cameraText,
  clockText,
  labelsOf,
  labelsWith,
  labelsWithout,
  longDateText,
  peopleLine,
  resonancePercent,
  tagSuggestions,
} from "./capsule-figures";
import type { ItemPeople } from "./use-capsule-data";
import { formatNumber } from "@/lib/i18n/locale-format";

interface CapsuleSideProps {
  item: MediaItem | null;
  shown: MediaItem[];
  allItems: MediaItem[];
  taxonomy: string[];
  people: PersonSummary[];
  itemPeople: ItemPeople;
  tagFilter: string | null;
  onTagFilter: (tag: string | null) => void;
  onItemUpdated: (item: MediaItem) => void;
  onLinksChanged: () => void;
}

function Counter({ label, value }: { label: string; value: number }) {
  return (
    <div role="group" aria-label={label} className="flex flex-col rounded-2xl bg-white/10 px-3 py-2">
      <span className="text-[11px] uppercase tracking-wide opacity-70">{label}</span>
      <span className="font-serif text-2xl">{formatNumber(value)}</span>
    </div>
  );
}

function Signal({ label, children }: { label: string; children: ReactNode }) {
  return (
    <div className="flex items-baseline justify-between gap-3 text-sm">
      <dt className="opacity-70">{label}</dt>
      <dd className="text-end font-medium">{children}</dd>
    </div>
  );
}

// The capsule's side column for the shown moment: counters over the shown moments,
// the moment's signals, its people and its atmosphere labels.
export function CapsuleSide(props: CapsuleSideProps) {
  const t = useT();
  const { item, shown } = props;
  const labelName = (slug: string) => smartLabelName(slug, { exists: keyExists, t });
  const faces = shown.reduce((sum, x) => sum + Math.max(0, x.faceCount ?? 0), 0);
  const videos = shown.filter((x) => x.mediaType.includes("video")).length;
  return (
    <aside className="flex w-80 shrink-0 flex-col gap-4 overflow-y-auto text-white" aria-label={t("placeRelive.memorySignals")}>
      <div className="grid grid-cols-3 gap-2">
        <Counter label={t("placeRelive.metricsPhotos")} value={shown.length} />
        <Counter label={t("placeRelive.metricsFaces")} value={faces} />
        <Counter label={t("placeRelive.metricsVideos")} value={videos} />
      </div>
      {item ? (
        <>
          {item.mediaType === "video" ? <p className="text-xs opacity-80">{t("placeRelive.videoFacePauseDetectHint")}</p> : null}
          <Signals item={item} onItemUpdated={props.onItemUpdated} />
          <PeopleBlock {...props} item={item} />
          <Atmosphere {...props} item={item} labelName={labelName} />
        </>
      ) : null}
    </aside>
  );
}

function Signals({ item, onItemUpdated }: { item: MediaItem; onItemUpdated: (item: MediaItem) => void }) {
  const t = useT();
  const [saving, setSaving] = useState(false);
  const kind = currentCaptureKind(item.captureKind);
  const feel = resonancePercent(item.aestheticScore);
  const io = indoorOutdoorText(item.indoorOutdoor, t);
  const changeKind = async (next: string) => {
    if (next === kind) return;
    setSaving(true);
    try {
      onItemUpdated(await core.setMediaCaptureKind(item.id, next));
    } catch {
      // The kind stays as it was.
    } finally {
      setSaving(false);
    }
  };
  return (
    <section className="flex flex-col gap-2 rounded-2xl bg-white/10 p-3">
      <h3 className="text-xs font-semibold uppercase tracking-wide opacity-80">{t("placeRelive.memorySignals")}</h3>
      <dl className="flex flex-col gap-1.5">
        <Signal label={t("placeRelive.signalPlace")}>{placeText(item) || t("placeRelive.unknown")}</Signal>
        <Signal label={t("placeRelive.signalDate")}>{longDateText(item.capturedAt) ?? t("placeRelive.unknown")}</Signal>
        <Signal label={t("placeRelive.signalTime")}>{clockText(item.capturedAt) ?? t("placeRelive.hidden")}</Signal>
        <Signal label={t("placeRelive.signalCamera")}>{cameraText(item) ?? t("placeRelive.unknown")}</Signal>
        <Signal label={t("placeRelive.signalImageFeel")}>
          {feel !== null ? t("placeRelive.imageFeel.resonance", { pct: feel }) : io || t("placeRelive.imageFeel.unscored")}
        </Signal>
      </dl>
      {item.mediaType === "photo" || item.mediaType === "video" ? (
        <CaptureKindSelect label={t("details.captureKind")} value={kind} disabled={saving} onChange={(next) => void changeKind(next)} className="text-sorvi-ink [&_label]:text-white/70" />
      ) : null}
    </section>
  );
}

function PeopleBlock({ item, itemPeople, people, onLinksChanged }: CapsuleSideProps & { item: MediaItem }) {
  const t = useT();
  const faceCount = Math.max(0, item.faceCount ?? 0);
  const line = peopleLine(itemPeople.faces, itemPeople.links, faceCount);
  const hasAny = itemPeople.faces.length > 0 || itemPeople.links.length > 0;
  if (!hasAny && faceCount <= 0) {
    return (
      <section className="rounded-2xl bg-white/95 p-3 text-sorvi-ink">
        <ManualPeopleSection compact mediaItemId={item.id} people={people} onUpdated={onLinksChanged} />
      </section>
    );
  }
  const parts: string[] = [];
  if (hasAny) {
    if (line.names.length > 0) parts.push(line.names.join(", "));
    if (line.unnamedFaces > 0) parts.push(t("placeRelive.unnamedFaceCount", { count: line.unnamedFaces }));
  } else {
    parts.push(t("people.faceCount", { count: faceCount }));
  }
  // A title without a number: exactly one person, or several.
  const title = line.count === 1 ? t("placeRelive.personSectionTitle") : t("placeRelive.peopleSectionTitle");
  return (
    <section className="flex flex-col gap-2 rounded-2xl bg-white/10 p-3" aria-label={title}>
      <h3 className="text-xs font-semibold uppercase tracking-wide opacity-80">{title}</h3>
      <p className="text-sm">{parts.join(" · ")}</p>
      <div className="rounded-xl bg-white/95 p-2 text-sorvi-ink">
        <ManualPeopleSection compact mediaItemId={item.id} people={people} onUpdated={onLinksChanged} />
      </div>
    </section>
  );
}

function Atmosphere({
  item,
  allItems,
  taxonomy,
  tagFilter,
  onTagFilter,
  onItemUpdated,
  labelName,
}: CapsuleSideProps & { item: MediaItem; labelName: (slug: string) => string }) {
  const t = useT();
  const [text, setText] = useState("");
  const [saving, setSaving] = useState(false);
  const labels = labelsOf(item);
  const pool = useMemo(() => [...allItems.flatMap(labelsOf), ...taxonomy], [allItems, taxonomy]);
  const options = useMemo(() => tagSuggestions(pool, text), [pool, text]);

  const save = async (next: string[] | null) => {
    if (next === null) return;
    setSaving(true);
    try {
      onItemUpdated(await core.setMediaSceneTags(item.id, next));
      setText("");
    } catch {
      // The labels stay as they were.
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="flex flex-col gap-2 rounded-2xl bg-white/10 p-3" aria-label={t("placeRelive.atmosphereTitle")}>
      <h3 className="text-xs font-semibold uppercase tracking-wide opacity-80">{t("placeRelive.atmosphereTitle")}</h3>
      <ul className="flex flex-wrap gap-1.5">
        {labels.map((label) => {
          const active = tagFilter !== null && tagFilter.trim().toLowerCase() === label.trim().toLowerCase();
          return (
            <li key={label} className={cn("flex items-center rounded-full text-xs", active ? "bg-[#f28a67] text-white" : "bg-white/15")}>
              <button type="button" aria-pressed={active} onClick={() => onTagFilter(active ? null : label)} className="py-1 ps-2.5 pe-1">
                {labelName(label)}
              </button>
              <button
                type="button"
                aria-label={`${t("placeRelive.removeAmbianceTag")}: ${labelName(label)}`}
                title={t("placeRelive.removeAmbianceTag")}
                disabled={saving}
                onClick={() => void save(labelsWithout(labels, label))}
                className="rounded-full p-1 pe-1.5 hover:bg-white/20 disabled:opacity-50"
              >
                <X className="size-3" aria-hidden />
              </button>
            </li>
          );
        })}
      </ul>
      <Combobox
        hideLabel
        label={t("placeRelive.addAmbiancePlaceholder")}
        placeholder={t("placeRelive.addAmbiancePlaceholder")}
        value={text}
        onChange={setText}
        options={options}
        highlight="none"
        disabled={saving}
        onChoose={(label) => void save(labelsWith(labels, label))}
        onEnter={() => void save(labelsWith(labels, text))}
        renderOption={labelName}
        inputClassName="text-sorvi-ink"
      />
      {saving ? <p className="text-xs opacity-80">{t("placeRelive.ambianceSaving")}</p> : null}
    </section>
  );
}
