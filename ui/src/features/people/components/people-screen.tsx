import { LayoutGrid, List, RefreshCw, ScanFace, Users } from "lucide-react";
import { useMemo } from "react";
import { Chip } from "@/components/chip";
import { SearchField } from "@/components/search-field";
import { Spinner } from "@/components/spinner";
import { StatCard } from "@/components/stat-card";
import { cn } from "@/lib/cn";
import { useT } from "@/lib/i18n/i18n";
import type { MediaItem, PeopleFigures, PersonSummary, TrombinoscopeRow } from "@/types/records";
import { cardKey, rowIdentity, type PeopleChip, type PeopleSort } from "../people-cards";
import { usePeopleView } from "../hooks/use-people-view";
import { CoverPicker } from "./cover-picker";
import { PeopleCapsule } from "./people-capsule";
import { CardPicture, PersonCard } from "./person-card";
import { PeopleWall, type WallCell } from "./people-wall";
import { SidePanel } from "./side-panel";
import { formatNumber } from "@/lib/i18n/locale-format";

export interface PeopleScreenProps {
  rows: TrombinoscopeRow[];
  people: PersonSummary[];
  // The face counts of the whole library; null until read.
  figures: PeopleFigures | null;
  loading: boolean;
  scanOrEnrichBusy: boolean;
  // What keeps people from being found now, and its cause (perhaps ""), or null when
  // they can be.
  facesUnavailable?: { missing: "python" | "packages" | "models"; cause: string } | null;
  onRefresh: () => void;
  onScanForPeople: () => void;
  onFilterByPerson: (personId: number) => void;
  onBulkNamed: () => void;
  onViewMemories: (personId: number) => void;
  onCreateExport: (personId: number) => void;
  onOpenFamilyTrips: () => void;
  onOpenPhoto: (items: MediaItem[], item: MediaItem, onFacesUpdated: () => void) => void;
  viewerOpen: boolean;
}

const kChips: { chip: PeopleChip; key: string }[] = [
  { chip: "all", key: "people.chipAll" },
  { chip: "named", key: "people.chipNamed" },
  { chip: "review", key: "people.chipReview" },
  { chip: "families", key: "people.chipFamilies" },
  { chip: "friends", key: "people.chipFriends" },
  { chip: "otherSocial", key: "people.chipOtherSocial" },
  { chip: "recent", key: "people.chipRecentlySeen" },
];

const kSorts: { sort: PeopleSort; key: string }[] = [
  { sort: "recent", key: "people.sortRecent" },
  { sort: "name", key: "people.sortName" },
  { sort: "photos", key: "people.sortPhotos" },
];

// People: the wall of named people and unnamed face groups that face grouping found,
// with the selected card's details, its capsule for naming and merging, and its cover.
export function PeopleScreen(props: PeopleScreenProps) {
  const t = useT();
  const { rows, onBulkNamed, onRefresh } = props;
  const { view, shown, selected, counters, capsule, named, actions, reviewUnnamed, selectPerson, ...set } = usePeopleView(rows, props.figures, {
    onFilterByPerson: props.onFilterByPerson,
    onBulkNamed,
    onRefresh,
  });
  const { search, chip, sort, layout, menuKey, coverFor } = view;

  const selectedIdentity = selected ? rowIdentity(selected) : null;
  const { onOpenFamilyTrips } = props;
  const wallCells = useMemo(() => {
    const cells: WallCell[] = shown.map((row) => ({
      key: cardKey(row),
      node: <PersonCard row={row} layout={layout} selected={selectedIdentity === rowIdentity(row)} menuOpen={menuKey === cardKey(row)} actions={actions} />,
    }));
    if (named.length >= 2) {
      cells.push({
        key: "family-trips",
        node: <FamilyTripsCard named={named} layout={layout} onOpen={onOpenFamilyTrips} />,
      });
    }
    return cells;
  }, [shown, layout, selectedIdentity, menuKey, actions, named, onOpenFamilyTrips]);

  const busyScan = props.scanOrEnrichBusy;
  const unavailable = props.facesUnavailable ?? null;
  if (!props.loading && rows.length === 0) {
    return (
      <section className="flex flex-1 flex-col items-center justify-center gap-4 p-8" aria-label={t("people.screenTitle")}>
        {unavailable !== null ? <FacesUnavailable {...unavailable} button={t("people.findPeopleCta")} /> : null}
        <div className="sorvi-panel flex max-w-md flex-col items-center gap-3 p-8 text-center">
          <Users className="size-10 text-[#ef623f]" aria-hidden />
          <h1 className="font-serif text-2xl text-sorvi-ink">{t("people.emptyTitle")}</h1>
          <p className="text-sm text-sorvi-muted">{t("people.emptyBody")}</p>
          <button type="button" disabled={busyScan} onClick={props.onScanForPeople} className="sorvi-cta rounded-2xl px-4 py-2 text-sm font-semibold disabled:opacity-60">
            {t("people.findPeopleCta")}
          </button>
        </div>
      </section>
    );
  }

  return (
    <section className="sorvi-redesign flex min-h-0 flex-1 flex-col overflow-y-auto p-8" aria-label={t("people.screenTitle")}>
      <header className="flex flex-wrap items-end justify-between gap-4">
        <div>
          <h1 className="font-serif text-3xl text-sorvi-ink">{t("people.screenTitle")}</h1>
          <p className="mt-1 text-sm text-sorvi-muted">{t("people.screenSubtitle")}</p>
        </div>
        <div className="flex flex-wrap items-center gap-2">
          <SearchField label={t("people.searchPlaceholder")} value={search} onChange={set.setSearch} className="min-w-72" />
          <button type="button" disabled={busyScan} onClick={props.onScanForPeople} className="sorvi-cta flex items-center gap-2 rounded-2xl px-4 py-2 text-sm font-semibold disabled:opacity-60">
            {busyScan ? <Spinner /> : <ScanFace className="size-4" aria-hidden />}
            {t("people.scanForPeople")}
          </button>
          <button type="button" onClick={reviewUnnamed} className="rounded-2xl border border-sorvi-border bg-white px-4 py-2 text-sm font-semibold">
            {t("people.reviewUnnamed")}
          </button>
          <button
            type="button"
            aria-label={t("trombinoscope.refresh")}
            title={t("trombinoscope.refresh")}
            disabled={props.loading}
            onClick={onRefresh}
            className="rounded-2xl border border-sorvi-border bg-white p-2.5 disabled:opacity-50"
          >
            <RefreshCw className={cn("size-4", props.loading && "animate-spin")} aria-hidden />
          </button>
        </div>
      </header>
      {unavailable !== null ? <FacesUnavailable {...unavailable} button={t("people.scanForPeople")} className="mt-6" /> : null}

      <div className="mt-6 grid grid-cols-2 gap-3 lg:grid-cols-5">
        <StatCard label={t("people.statPeopleFound")} value={formatNumber(counters.found)} detail={counters.found > 0 ? t("people.statHintIndexed", { count: counters.found }) : t("people.statHintReady")} />
        <StatCard label={t("people.statNamed")} value={formatNumber(counters.named)} detail={counters.named > 0 ? t("people.statHintNamed") : t("people.statHintNoNames")} />
        <StatCard
          label={t("people.statUnnamedGroups")}
          value={formatNumber(counters.unnamedGroups)}
          detail={
            counters.facesToReview > counters.facesGrouped
              ? t("people.statHintGroupedOf", { shown: counters.facesGrouped, total: counters.facesToReview })
              : counters.unnamedGroups > 0
                ? t("people.statHintUnnamed")
                : t("people.statHintAllClear")
          }
        />
        <StatCard
          label={t("people.statPhotosWithFaces")}
          value={counters.photosWithFaces === null ? "—" : formatNumber(counters.photosWithFaces)}
          detail={t("people.statHintAcross")}
        />
        <StatCard label={t("people.statReadyReview")} value={formatNumber(counters.facesToReview)} detail={counters.facesToReview > 0 ? t("people.facesToReview") : t("people.statHintNoQueue")} />
      </div>

      <div className="mt-6 flex flex-wrap items-center justify-between gap-3">
        <div className="flex flex-wrap gap-2" role="group" aria-label={t("people.screenTitle")}>
          {kChips.map((entry) => (
            <Chip key={entry.chip} active={chip === entry.chip} onClick={() => set.setChip(entry.chip)}>
              {t(entry.key)}
            </Chip>
          ))}
        </div>
        <div className="flex items-center gap-2">
          <label className="flex items-center gap-2 text-sm text-sorvi-muted">
            {t("people.sortBy")}
            <select value={sort} onChange={(event) => set.setSort(event.target.value as PeopleSort)} className="rounded-xl border border-sorvi-border bg-white px-2 py-1.5 text-sorvi-ink">
              {kSorts.map((entry) => (
                <option key={entry.sort} value={entry.sort}>
                  {t(entry.key)}
                </option>
              ))}
            </select>
          </label>
          <button type="button" aria-pressed={layout === "grid"} aria-label={t("people.viewGrid")} title={t("people.viewGrid")} onClick={() => set.setLayout("grid")} className={cn("rounded-xl border p-2", layout === "grid" ? "border-[#f2c9b3] bg-[#ffe7d8]" : "border-sorvi-border bg-white")}>
            <LayoutGrid className="size-4" aria-hidden />
          </button>
          <button type="button" aria-pressed={layout === "list"} aria-label={t("people.viewList")} title={t("people.viewList")} onClick={() => set.setLayout("list")} className={cn("rounded-xl border p-2", layout === "list" ? "border-[#f2c9b3] bg-[#ffe7d8]" : "border-sorvi-border bg-white")}>
            <List className="size-4" aria-hidden />
          </button>
        </div>
      </div>

      <div className="mt-4 flex flex-col gap-6 xl:flex-row">
        <div className="min-w-0 flex-1">
          {props.loading ? <p role="status" className="mb-3 text-sm text-sorvi-muted">{t("people.loading")}</p> : null}
          <PeopleWall cells={wallCells} layout={layout} label={t("people.screenTitle")} />
        </div>
        <div className="w-full shrink-0 xl:w-[380px]">
          <SidePanel
            row={selected}
            rows={rows}
            people={props.people}
            counters={counters}
            onOpenCapsule={actions.openCapsule}
            onChooseCover={actions.chooseCover}
            onSelectPerson={selectPerson}
            onChip={set.setChip}
            onFilterByPerson={props.onFilterByPerson}
            onViewMemories={props.onViewMemories}
            onCreateExport={props.onCreateExport}
            onBulkNamed={onBulkNamed}
          />
        </div>
      </div>

      {capsule ? (
        <PeopleCapsule
          key={rowIdentity(capsule)}
          row={capsule}
          people={props.people}
          onClose={set.closeCapsule}
          onBulkNamed={onBulkNamed}
          onFilterByPerson={props.onFilterByPerson}
          onOpenPhoto={props.onOpenPhoto}
          viewerOpen={props.viewerOpen}
        />
      ) : null}
      {coverFor !== null ? (
        <CoverPicker
          personId={coverFor}
          onClose={set.closeCover}
          onSaved={() => {
            onRefresh();
            onBulkNamed();
          }}
        />
      ) : null}
    </section>
  );
}

const kMissingBodies = {
  python: "people.pythonMissingBody",
  packages: "people.packagesMissingBody",
  models: "people.modelsMissingBody",
} as const;

// Why no one can be found, in the user's words: what is missing and what to do, naming
// the button the screen shows (`button`), with the cause after it.
function FacesUnavailable({ missing, cause, button, className }: { missing: keyof typeof kMissingBodies; cause: string; button: string; className?: string }) {
  const t = useT();
  return (
    <div role="alert" className={cn("max-w-3xl rounded-2xl border border-[#f2c9b3] bg-[#fff6ec] px-4 py-3 text-sm", className)}>
      <p className="font-semibold text-sorvi-ink">{t("people.modelsMissingTitle")}</p>
      <p className="mt-1 text-sorvi-ink">{t(kMissingBodies[missing], { button })}</p>
      {cause ? <p className="mt-1 break-words text-xs text-sorvi-muted">{t("people.modelsMissingCause", { cause })}</p> : null}
    </div>
  );
}

// The last card: photos with the named people, drawn as a card of the grid or as a
// row of the list like every other card.
function FamilyTripsCard({ named, layout, onOpen }: { named: TrombinoscopeRow[]; layout: "grid" | "list"; onOpen: () => void }) {
  const t = useT();
  const grid = layout === "grid";
  return (
    <button
      type="button"
      onClick={onOpen}
      className={cn(
        "flex size-full rounded-3xl border border-dashed border-[#f2c9b3] bg-[#fff6ec] text-start",
        grid ? "flex-col gap-2 p-3" : "flex-row items-center gap-3 p-2",
      )}
    >
      <span className={cn("grid shrink-0 grid-cols-2 gap-1", grid ? "" : "size-20")}>
        {named.slice(0, 4).map((row) => (
          <CardPicture key={cardKey(row)} row={row} className={cn("aspect-square", grid ? "rounded-xl" : "rounded-md")} />
        ))}
      </span>
      <span className="flex flex-col gap-0.5">
        <span className="font-serif text-lg text-sorvi-ink">{t("people.familyTrips")}</span>
        <span className="text-xs text-sorvi-muted">{t("people.familyTripsHint")}</span>
      </span>
    </button>
  );
}
