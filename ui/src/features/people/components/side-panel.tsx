import { Pencil, ShieldCheck } from "lucide-react";
import { useRef } from "react";
import { keyExists, useLanguage, useT } from "@/lib/i18n/i18n";
import { thumbnailUrl } from "@/lib/media-sources";
import { mostFrequentPlace } from "@/lib/place-pins";
import { smartLabelName } from "@/lib/scene-labels";
import type { PersonSummary, TrombinoscopeRow } from "@/types/records";
import { usePersonDetails } from "../hooks/use-person-details";
import { isNamed, photoCount, type PeopleChip, type PeopleCounters } from "../people-cards";
import { frequentMoments, highlightLine, highlightTitle, seenText, travelMomentCount } from "../person-details";
import { CardPicture } from "./person-card";
import { SocialCategoryChooser } from "./social-category-chooser";
import { formatNumber } from "@/lib/i18n/locale-format";

interface SidePanelProps {
  row: TrombinoscopeRow | null;
  rows: TrombinoscopeRow[];
  people: PersonSummary[];
  counters: PeopleCounters;
  onOpenCapsule: (row: TrombinoscopeRow) => void;
  onChooseCover: (personId: number) => void;
  onSelectPerson: (personId: number) => void;
  onChip: (chip: PeopleChip) => void;
  onFilterByPerson: (personId: number) => void;
  onViewMemories: (personId: number) => void;
  onCreateExport: (personId: number) => void;
  onBulkNamed: () => void;
}

// The selected card's details: pictures, figures from their recent media, highlights,
// the wall's insights, their group and who they appear with.
export function SidePanel(props: SidePanelProps) {
  const t = useT();
  const language = useLanguage();
  const { row } = props;
  const personId = row && isNamed(row) ? row.personId : null;
  const details = usePersonDetails(personId);
  const momentsRef = useRef<HTMLElement>(null);
  if (!row) return <p className="sorvi-glass rounded-3xl p-5 text-sm text-sorvi-muted">{t("people.sidebarPick")}</p>;

  const named = isNamed(row);
  const labelName = (slug: string) => smartLabelName(slug, { exists: keyExists, t });
  const moments = frequentMoments(details.media).map(labelName);
  const momentChips = moments.length > 0 ? moments : t("people.detailMomentsPlaceholder").split(",").map((s) => s.trim());
  const place = mostFrequentPlace(details.media);
  const first = seenText(details.bounds?.min, false, language) ?? "-";
  const last = seenText(details.bounds?.max, false, language) ?? "-";
  const firstCompact = seenText(details.bounds?.min, true, language) ?? "-";
  const lastCompact = seenText(details.bounds?.max, true, language) ?? "-";
  const nameOf = (id: number, fallback: string) => props.people.find((p) => p.id === id)?.displayName ?? fallback;
  const button = "rounded-2xl border border-sorvi-border bg-white px-3 py-2 text-sm font-semibold disabled:opacity-50";
  const insight = "flex flex-col items-start rounded-2xl bg-white/80 px-3 py-2 text-start text-xs hover:bg-white";

  return (
    <aside className="flex flex-col gap-4" aria-label={named ? row.displayName || "—" : t("people.unnamedGroup")}>
      <section className="sorvi-glass flex flex-col gap-3 rounded-3xl p-5">
        <div className="flex items-center justify-between gap-2">
          <h2 className="truncate font-serif text-2xl text-sorvi-ink">{named ? row.displayName || "—" : t("people.unnamedGroup")}</h2>
          <button type="button" aria-label={t("people.rename")} title={t("people.rename")} onClick={() => props.onOpenCapsule(row)} className="rounded-full bg-white p-2">
            <Pencil className="size-4" aria-hidden />
          </button>
        </div>
        <div className="grid grid-cols-3 gap-2">
          <CardPicture row={row} className="col-span-2 row-span-2 aspect-square rounded-2xl" />
          {[0, 1].map((i) => {
            const item = details.media[i];
            const src = item ? thumbnailUrl(item) : null;
            return <span key={i} className="aspect-square overflow-hidden rounded-2xl bg-sorvi-elevated">{src ? <img src={src} alt="" className="size-full object-cover" /> : null}</span>;
          })}
        </div>
        <dl className="grid grid-cols-2 gap-x-4 gap-y-2 text-sm">
          <Field label={named ? t("people.detailPhotos") : t("people.detailFaces")} value={formatNumber(named ? photoCount(row, props.people) : row.faceCount)} />
          <Field label={t("people.detailFirstSeen")} value={first} />
          <Field label={t("people.detailLastSeen")} value={last} />
          <Field label={t("people.detailPlaces")} value={place ?? t("people.detailPlacesPlaceholder")} />
        </dl>
        <div className="flex flex-col gap-1">
          <span className="text-xs text-sorvi-muted">{t("people.detailMoments")}</span>
          <ul className="flex flex-wrap gap-1.5">
            {momentChips.map((name) => (
              <li key={name} className="rounded-full bg-[#ffe7d8] px-2.5 py-0.5 text-xs text-[#c94f37]">
                {name}
              </li>
            ))}
          </ul>
        </div>
        <p className="text-xs text-[#5f6875]" data-testid="people-compact-details">
          {firstCompact} – {lastCompact} · {momentChips.slice(0, 3).join(" · ")}
        </p>
      </section>

      <section ref={momentsRef} className="sorvi-glass flex flex-col gap-2 rounded-3xl p-5" aria-label={t("people.momentsTitle")}>
        <h3 className="font-serif text-lg">{t("people.momentsTitle")}</h3>
        <p className="text-xs text-sorvi-muted">{t("people.momentsSubtitle")}</p>
        {details.media.length === 0 || personId === null ? (
          <p className="text-sm text-sorvi-muted">{t("people.momentsEmpty")}</p>
        ) : (
          <ul className="flex flex-col gap-2">
            {details.media.slice(0, 3).map((item) => {
              const src = thumbnailUrl(item);
              return (
                <li key={item.id}>
                  <button type="button" onClick={() => props.onFilterByPerson(personId)} className="flex w-full items-center gap-3 rounded-2xl bg-white/70 p-2 text-start hover:bg-white">
                    <span className="size-12 shrink-0 overflow-hidden rounded-xl bg-sorvi-elevated">{src ? <img src={src} alt="" className="size-full object-cover" /> : null}</span>
                    <span className="flex min-w-0 flex-col">
                      <span className="truncate text-sm font-semibold">{highlightTitle(item, labelName, language) ?? t("people.memoryUntitled")}</span>
                      <span className="truncate text-xs text-sorvi-muted">{highlightLine(item)}</span>
                    </span>
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </section>

      <section className="sorvi-glass flex flex-col gap-2 rounded-3xl p-5" aria-label={t("people.insightsTitle")}>
        <h3 className="font-serif text-lg">{t("people.insightsTitle")}</h3>
        <div className="grid grid-cols-2 gap-2">
          <button type="button" title={t("people.insightActionAll")} onClick={() => props.onChip("all")} className={`${insight} col-span-2 items-center`}>
            <span className="font-serif text-2xl">{formatNumber(props.counters.found)}</span>
            <span>{t("people.insightsCenter")}</span>
          </button>
          <button type="button" title={t("people.insightActionFamily")} onClick={() => props.onChip("families")} className={insight}>
            <span className="font-semibold">{t("people.insightFamily")}</span>
            <span>{formatNumber(props.counters.family)}</span>
          </button>
          <button type="button" title={t("people.insightActionFriends")} onClick={() => props.onChip("friends")} className={insight}>
            <span className="font-semibold">{t("people.insightFriends")}</span>
            <span>{formatNumber(props.counters.friends)}</span>
          </button>
          <button type="button" title={t("people.insightActionTravel")} onClick={() => momentsRef.current?.scrollIntoView?.({ behavior: "smooth" })} className={insight}>
            <span className="font-semibold">{t("people.insightTravel")}</span>
            <span>{formatNumber(travelMomentCount(details.media))}</span>
          </button>
          <button type="button" title={t("people.insightActionOther")} onClick={() => props.onChip("otherSocial")} className={insight}>
            <span className="font-semibold">{t("people.insightOther")}</span>
            <span>{formatNumber(props.counters.other)}</span>
          </button>
        </div>
      </section>

      {personId !== null ? (
        <section className="sorvi-glass flex flex-col gap-3 rounded-3xl p-5">
          <SocialCategoryChooser personId={personId} category={row.socialCategory} onSaved={props.onBulkNamed} />
          {details.together.length > 0 ? (
            <div className="flex flex-col gap-1.5" aria-label={t("people.coOccurringTitle")}>
              <h3 className="text-xs font-semibold uppercase tracking-wide text-sorvi-muted">{t("people.coOccurringTitle")}</h3>
              <ul className="flex flex-wrap gap-1.5">
                {details.together.map((other) => (
                  <li key={other.personId}>
                    <button type="button" onClick={() => props.onSelectPerson(other.personId)} className="rounded-full border border-sorvi-border bg-white px-2.5 py-1 text-xs hover:bg-[#ffe7d8]">
                      {nameOf(other.personId, other.displayName)} ({formatNumber(other.sharedMediaCount)})
                    </button>
                  </li>
                ))}
              </ul>
            </div>
          ) : null}
        </section>
      ) : null}

      <div className="flex flex-wrap gap-2">
        <button type="button" disabled={personId === null} onClick={() => personId !== null && props.onViewMemories(personId)} className={button}>
          {t("people.viewMemories")}
        </button>
        <button type="button" onClick={() => props.onOpenCapsule(row)} className={button}>
          {t("people.rename")}
        </button>
        <button type="button" disabled={personId === null} onClick={() => personId !== null && props.onCreateExport(personId)} className={button}>
          {t("people.createExport")}
        </button>
        {personId !== null ? (
          <button type="button" onClick={() => props.onChooseCover(personId)} className={button}>
            {t("people.chooseCover")}
          </button>
        ) : null}
      </div>

      <section className="sorvi-glass flex flex-col gap-1.5 rounded-3xl p-5 text-sm" aria-label={t("home.privacyTitle")}>
        <h3 className="flex items-center gap-2 font-serif text-lg">
          <ShieldCheck className="size-5 text-[#168f83]" aria-hidden />
          {t("home.privacyTitle")}
        </h3>
        <p className="text-sorvi-muted">{t("people.privacyTitle")}</p>
        <ul className="list-disc ps-5 text-xs text-[#5f6875]">
          <li>{t("people.privacyLocal")}</li>
          <li>{t("people.privacyControl")}</li>
          <li>{t("people.privacyShare")}</li>
        </ul>
      </section>
    </aside>
  );
}

function Field({ label, value }: { label: string; value: string }) {
  return (
    <div className="flex flex-col">
      <dt className="text-xs text-sorvi-muted">{label}</dt>
      <dd className="font-medium text-sorvi-ink">{value}</dd>
    </div>
  );
}
