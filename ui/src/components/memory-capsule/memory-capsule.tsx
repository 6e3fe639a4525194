import { MapPin, Sparkles, Star, X } from "lucide-react";
import { useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type RefObject } from "react";
import { createPortal } from "react-dom";
import { PathText } from "@/components/path-text";
import { PlayableVideo } from "@/components/playable-video";
import { useScrollLock } from "@/components/use-scroll-lock";
import { cn } from "@/lib/cn";
import { useT } from "@/lib/i18n/i18n";
import { formatNumber } from "@/lib/i18n/locale-format";
import { thumbnailUrl, viewerSource } from "@/lib/media-sources";
import { core } from "@/platform";
import type { MediaItem, PersonSummary } from "@/types/records";
import { capsuleDateRange, carriesLabel, daysRevisited, longDateText } from "./capsule-figures";
import { CapsuleSide } from "./capsule-side";
import { CapsuleStrip } from "./capsule-strip";
import { useCapsulePeople, useItemPeople, useTaxonomy } from "./use-capsule-data";
import { usePrefersReducedMotion } from "./use-reduced-motion";
import { ZoomablePhoto } from "./zoomable-photo";
import { readablePath } from "@/lib/paths";

export interface MemoryCapsuleProps {
  open: boolean;
  onClose: () => void;
  // The heading: a place, a month, a moment.
  placeLabel: string;
  // The moments, shown in this order.
  items: MediaItem[];
  // How many moments the memory holds when `items` is only its newest part; the
  // heading then says how many of them are shown.
  totalCount?: number;
  // "place" shows a map-pin badge, anything else a sparkle.
  badgeVariant?: string;
  onMediaUpdated: (item: MediaItem) => void;
  people?: PersonSummary[];
  onProtectedToggle: (id: number, value: boolean) => void;
}

// A full-window dialog that replays a set of moments one at a time: the photo large
// and zoomable (or the video), its neighbours, a strip of all moments, and beside it
// what is known of the moment, its people and its atmosphere labels, which can be
// edited and used as a filter.
export function MemoryCapsule(props: MemoryCapsuleProps) {
  if (!props.open) return null;
  // A new heading starts over: no tag filter, the first moment.
  return createPortal(<CapsuleDialog key={props.placeLabel} {...props} />, document.body);
}

const kFocusable = 'button:not([disabled]), [href], input:not([disabled]), select:not([disabled]), textarea, [tabindex]:not([tabindex="-1"])';

function useRevealAnimation(ref: RefObject<HTMLElement | null>, reducedMotion: boolean): void {
  useLayoutEffect(() => {
    const element = ref.current;
    if (!element || typeof element.animate !== "function") return;
    element.animate([{ clipPath: "circle(0% at 50% 50%)" }, { clipPath: "circle(150% at 50% 50%)" }], {
      duration: reducedMotion ? 1 : 500,
      easing: "ease-out",
    });
  }, [ref, reducedMotion]);
}

function CapsuleDialog({ onClose, placeLabel, items, totalCount, badgeVariant, onMediaUpdated, people: givenPeople, onProtectedToggle }: MemoryCapsuleProps) {
  const t = useT();
  const dialogRef = useRef<HTMLDivElement>(null);
  const reducedMotion = usePrefersReducedMotion();
  const [updated, setUpdated] = useState<Map<number, MediaItem>>(() => new Map());
  const [tagFilter, setTagFilter] = useState<string | null>(null);
  const [index, setIndex] = useState(0);
  const taxonomy = useTaxonomy();
  const { people, reload: reloadPeople } = useCapsulePeople(givenPeople);

  useScrollLock();
  useRevealAnimation(dialogRef, reducedMotion);

  // Changes made here show at once, whether or not the host's list follows.
  const all = useMemo(() => items.map((item) => updated.get(item.id) ?? item), [items, updated]);
  const shown = useMemo(() => (tagFilter === null ? all : all.filter((item) => carriesLabel(item, tagFilter))), [all, tagFilter]);
  const current = shown.length === 0 ? null : Math.min(index, shown.length - 1);
  const item = current === null ? null : shown[current];
  const itemPeople = useItemPeople(item?.id ?? null);

  const move = useCallback((step: number) => setIndex((i) => Math.min(Math.max(0, Math.min(i, shown.length - 1) + step), Math.max(0, shown.length - 1))), [shown.length]);
  const chooseFilter = (tag: string | null) => {
    setTagFilter(tag);
    setIndex(0);
  };
  const takeUpdate = useCallback(
    (next: MediaItem) => {
      setUpdated((before) => new Map(before).set(next.id, next));
      onMediaUpdated(next);
    },
    [onMediaUpdated],
  );
  const toggleFavourite = (target: MediaItem) => {
    const value = !target.isProtected;
    setUpdated((before) => new Map(before).set(target.id, { ...target, isProtected: value }));
    onProtectedToggle(target.id, value);
  };
  const afterLinksChanged = async () => {
    const id = item?.id;
    await itemPeople.reload();
    if (!givenPeople) reloadPeople();
    if (id === undefined) return;
    const fresh = await core.getMediaItemById(id).catch(() => null);
    if (fresh) takeUpdate(fresh);
  };

  useEffect(() => {
    const first = dialogRef.current?.querySelector<HTMLElement>(kFocusable);
    first?.focus({ preventScroll: true });
  }, []);

  useEffect(() => {
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") {
        event.preventDefault();
        onClose();
        return;
      }
      const target = event.target as HTMLElement | null;
      if (target?.closest("input, textarea, select")) return;
      if (event.key === "ArrowRight") move(1);
      else if (event.key === "ArrowLeft") move(-1);
      else return;
      event.preventDefault();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose, move]);

  // Tab and Shift+Tab go round the dialog's own controls.
  const trapFocus = (event: ReactKeyboardEvent) => {
    if (event.key !== "Tab" || !dialogRef.current) return;
    const focusable = [...dialogRef.current.querySelectorAll<HTMLElement>(kFocusable)].filter((el) => !el.closest("[hidden]"));
    if (focusable.length === 0) return;
    const first = focusable[0];
    const last = focusable[focusable.length - 1];
    if (event.shiftKey && document.activeElement === first) {
      event.preventDefault();
      last.focus();
    } else if (!event.shiftKey && document.activeElement === last) {
      event.preventDefault();
      first.focus();
    }
  };

  const title = t("placeRelive.ariaDialog", { place: placeLabel });
  const Badge = badgeVariant === "place" ? MapPin : Sparkles;
  const dateRange = capsuleDateRange(shown);
  const navButton = "rounded-full border border-white/25 px-3 py-1.5 text-sm disabled:opacity-40";
  return (
    <div
      role="presentation"
      className="fixed inset-0 z-[60] flex items-center justify-center bg-black/70 p-4"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        ref={dialogRef}
        role="dialog"
        aria-modal="true"
        aria-label={title}
        onKeyDown={trapFocus}
        className="relative flex h-full max-h-[940px] w-full max-w-[1500px] flex-col gap-3 overflow-hidden rounded-[1.75rem] bg-[#17120f] p-5 text-white"
      >
        {item && thumbnailUrl(item) ? (
          <img src={thumbnailUrl(item) ?? undefined} alt="" aria-hidden className="pointer-events-none absolute inset-0 size-full scale-110 object-cover opacity-30 blur-2xl" />
        ) : null}
        <header className="relative flex flex-wrap items-center justify-between gap-3">
          <div className="flex min-w-0 flex-wrap items-center gap-2">
            <span className="flex items-center gap-1.5 rounded-full bg-[#f28a67] px-3 py-1 text-xs font-semibold">
              <Badge className="size-3.5" aria-hidden />
              {t("placeRelive.badge")}
            </span>
            <h2 className="truncate font-serif text-2xl">{placeLabel}</h2>
            <span className="rounded-full bg-white/15 px-2.5 py-1 text-xs">
              {tagFilter === null
                ? t("placeRelive.momentsChip", { count: all.length })
                : t("placeRelive.momentsChipFiltered", { visible: shown.length, count: all.length })}
            </span>
            {dateRange ? <span className="text-xs opacity-80">{dateRange}</span> : null}
            <span className="rounded-full bg-white/15 px-2.5 py-1 text-xs">{t("placeRelive.daysRevisitedChip", { count: daysRevisited(shown) })}</span>
            {totalCount !== undefined && totalCount > items.length ? (
              <span className="text-xs opacity-80">{t("placeRelive.newestShown", { shown: items.length, total: totalCount })}</span>
            ) : null}
            {tagFilter !== null ? (
              <button type="button" onClick={() => chooseFilter(null)} className="rounded-full bg-white px-2.5 py-1 text-xs font-semibold text-sorvi-ink">
                {t("placeRelive.clearTagFilter")}
              </button>
            ) : null}
          </div>
          <div className="flex items-center gap-2">
            <button type="button" className={navButton} disabled={current === null || current === 0} onClick={() => move(-1)}>
              {t("placeRelive.navPrevious")}
            </button>
            <button type="button" className={navButton} disabled={current === null || current >= shown.length - 1} onClick={() => move(1)}>
              {t("placeRelive.navNext")}
            </button>
            <button type="button" aria-label={t("common.close")} onClick={onClose} className="rounded-full bg-white/15 p-2">
              <X className="size-4" aria-hidden />
            </button>
          </div>
        </header>
        {tagFilter !== null ? <p className="relative text-xs opacity-85">{t("placeRelive.tagFilterHint", { tag: tagFilter })}</p> : null}
        <div className="relative flex min-h-0 flex-1 gap-4">
          <div className="flex min-w-0 flex-1 flex-col gap-3">
            {item && current !== null ? (
              <Moment
                item={item}
                position={current}
                count={shown.length}
                previous={current > 0 ? shown[current - 1] : null}
                next={current < shown.length - 1 ? shown[current + 1] : null}
                onMove={move}
                onFavourite={() => toggleFavourite(item)}
                badgeText={placeLabel}
                Badge={Badge}
              />
            ) : (
              <div className="grid flex-1 place-items-center text-center">
                <div className="max-w-md">
                  <p className="font-serif text-2xl">{t("placeRelive.emptyTitle")}</p>
                  <p className="mt-2 text-sm opacity-80">{tagFilter === null ? t("placeRelive.emptyBody") : t("placeRelive.emptyFiltered")}</p>
                </div>
              </div>
            )}
            <CapsuleStrip items={shown} index={current ?? 0} onPick={setIndex} reducedMotion={reducedMotion} label={placeLabel} />
          </div>
          <CapsuleSide
            item={item}
            shown={shown}
            allItems={all}
            taxonomy={taxonomy}
            people={people}
            itemPeople={itemPeople}
            tagFilter={tagFilter}
            onTagFilter={chooseFilter}
            onItemUpdated={takeUpdate}
            onLinksChanged={() => void afterLinksChanged()}
          />
        </div>
      </div>
    </div>
  );
}

interface MomentProps {
  item: MediaItem;
  position: number;
  count: number;
  previous: MediaItem | null;
  next: MediaItem | null;
  onMove: (step: number) => void;
  onFavourite: () => void;
  badgeText: string;
  Badge: typeof Sparkles;
}

function SideThumb({ item, label, onClick }: { item: MediaItem | null; label: string; onClick: () => void }) {
  if (!item) return <div className="hidden w-24 shrink-0 md:block" />;
  const src = thumbnailUrl(item);
  return (
    <button type="button" aria-label={label} title={label} onClick={onClick} className="hidden h-32 w-24 shrink-0 overflow-hidden rounded-xl bg-white/10 opacity-70 hover:opacity-100 md:block">
      {src ? <img src={src} alt="" className="size-full object-cover" /> : null}
    </button>
  );
}

// The shown moment: the photo or video between its neighbours, and its date line.
function Moment({ item, position, count, previous, next, onMove, onFavourite, badgeText, Badge }: MomentProps) {
  const t = useT();
  const source = viewerSource(item);
  const favourite = Boolean(item.isProtected);
  return (
    <div className="flex min-h-0 flex-1 flex-col gap-2">
      <div className="flex min-h-0 flex-1 items-center gap-3">
        <SideThumb item={previous} label={t("placeRelive.ariaPrevMemory")} onClick={() => onMove(-1)} />
        <div className="relative min-h-0 min-w-0 flex-1 self-stretch">
          {source?.kind === "video" ? (
            <PlayableVideo key={item.id} src={source.src} poster={source.posterSrc} filePath={item.filePath} className="size-full" videoClassName="size-full rounded-2xl bg-black object-contain" />
          ) : source ? (
            <ZoomablePhoto src={source.src} fallbackSrc={source.fallbackSrc} alt={readablePath(item.fileName)} />
          ) : (
            <div className="grid size-full place-items-center text-sm opacity-80">
              <PathText path={item.fileName} />
            </div>
          )}
          <span className="pointer-events-none absolute start-3 top-3 flex items-center gap-1 rounded-full bg-black/55 px-2.5 py-1 text-xs">
            <Badge className="size-3" aria-hidden />
            {badgeText}
          </span>
        </div>
        <SideThumb item={next} label={t("placeRelive.ariaNextMemory")} onClick={() => onMove(1)} />
      </div>
      <div className="flex items-center justify-between gap-3 text-sm">
        <div className="min-w-0">
          <p className="font-semibold">{longDateText(item.capturedAt) ?? t("placeRelive.undatedMemory")}</p>
          <p className="truncate text-xs opacity-75">
            <PathText path={item.fileName} />
          </p>
        </div>
        <div className="flex items-center gap-3">
          <span className="tabular-nums text-xs opacity-80" aria-label={t("common.position")}>
            {formatNumber(position + 1)}/{formatNumber(count)}
          </span>
          <button
            type="button"
            aria-pressed={favourite}
            aria-label={favourite ? t("details.unfavorite") : t("details.markFavorite")}
            title={favourite ? t("details.unfavorite") : t("details.markFavorite")}
            onClick={onFavourite}
            className={cn("rounded-full p-1.5", favourite ? "text-[#f3b138]" : "opacity-75 hover:opacity-100")}
          >
            <Star className={cn("size-5", favourite && "fill-current")} aria-hidden />
          </button>
        </div>
      </div>
    </div>
  );
}
