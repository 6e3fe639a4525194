import { ArrowLeft, ImageIcon } from "lucide-react";
import { memo, useCallback, useEffect, useMemo, useState } from "react";
import { MonthGrid, type MonthGridProps } from "@/components/media-grid/month-grid";
import { PathText } from "@/components/path-text";
import { VirtualRows } from "@/components/virtual-rows";
import { keyExists, useT } from "@/lib/i18n/i18n";
import { ListSource, type MediaSource } from "@/lib/media-source";
import { thumbnailUrl } from "@/lib/media-sources";
import { tileLabels, type FolderTiles } from "@/lib/folder-tiles";
import type { DuplicateOutline, MediaFolderGroup, MediaItem } from "@/types/records";
import { formatNumber } from "@/lib/i18n/locale-format";

// What every view's grid shares: the current item, selection and favourites.
export type GridHandlers = Omit<MonthGridProps, "source" | "onOpen" | "bestId" | "showPositions">;

export function EmptyLibrary({ busy, onAddFolder, onScanLibrary }: { busy: boolean; onAddFolder: () => void; onScanLibrary: () => void }) {
  const t = useT();
  return (
    <section className="sorvi-panel flex flex-col items-start gap-3 p-8" aria-label={t("library.curatedTitle")}>
      <h2 className="font-serif text-2xl">{t("library.curatedTitle")}</h2>
      <p className="max-w-xl text-sm text-sorvi-muted">{t("library.emptyBody")}</p>
      <div className="flex gap-3">
        <button type="button" onClick={onAddFolder} className="sorvi-cta rounded-full px-5 py-2 text-sm font-semibold">
          {t("library.addFolder")}
        </button>
        <button type="button" disabled={busy} onClick={onScanLibrary} className="rounded-full border border-sorvi-border bg-white/70 px-5 py-2 text-sm font-semibold disabled:opacity-50">
          {t("library.scanLibrary")}
        </button>
      </div>
    </section>
  );
}

// A library with items of which the search or the filters show none. A search made
// without the image-text model only looked at texts: the user is told, since a
// search for "beach" then finds nothing in a library full of beaches.
export function NothingMatches({ onShowAll, textOnlySearch }: { onShowAll: () => void; textOnlySearch: boolean }) {
  const t = useT();
  return (
    <section className="sorvi-panel flex flex-col items-start gap-3 p-8" aria-label={t("library.noMatchTitle")}>
      <h2 className="font-serif text-2xl">{t("library.noMatchTitle")}</h2>
      <p className="max-w-xl text-sm text-sorvi-muted">{t("library.noMatchBody")}</p>
      {textOnlySearch ? <p className="max-w-xl text-sm text-sorvi-muted">{t("library.noMatchImageModel")}</p> : null}
      <button type="button" onClick={onShowAll} className="sorvi-cta rounded-full px-5 py-2 text-sm font-semibold">
        {t("library.showAllMedia")}
      </button>
    </section>
  );
}

// A folder's tile; a group not counted yet shows its label alone, its count as being
// counted. A few dozen tiles at most are drawn at once (the rest only near the view):
// their pictures are asked for as they are drawn, not a layout later.
function FolderTile({ label, group, onOpen }: { label: string; group: MediaFolderGroup | undefined; onOpen: () => void }) {
  const t = useT();
  const count = group ? formatNumber(group.count) : null;
  const thumbnails = group?.thumbnails ?? [];
  return (
    <button type="button" onClick={onOpen} aria-label={label} aria-busy={group ? undefined : true} className="sorvi-glass flex flex-col gap-2 rounded-3xl p-3 text-start transition-transform hover:-translate-y-0.5">
      <span className="relative grid aspect-square grid-cols-2 grid-rows-2 gap-1 overflow-hidden rounded-2xl">
        {[0, 1, 2, 3].map((i) => {
          const shown = i < thumbnails.length;
          const src = shown ? thumbnailUrl({ thumbnailPath: thumbnails[i] }) : null;
          return (
            <span key={i} className={group ? "grid place-items-center bg-sorvi-elevated" : "grid place-items-center bg-sorvi-elevated animate-pulse"}>
              {src ? <img src={src} alt="" className="size-full object-cover" /> : shown ? <ImageIcon className="size-5 text-sorvi-muted" aria-hidden /> : null}
            </span>
          );
        })}
        {count !== null ? <span className="absolute end-2 top-2 rounded-full bg-white/90 px-2 py-0.5 text-xs font-semibold">{count}</span> : null}
      </span>
      <span className="truncate text-sm font-semibold">
        <PathText path={label} />
      </span>
      <span className="text-xs text-sorvi-muted">{count !== null ? t("libraryScreen.itemsCount", { count }) : t("libraryScreen.itemsCounting")}</span>
    </button>
  );
}

interface FoldersViewProps {
  // The groups, as the core counts them; null while they load.
  folders: FolderTiles | null;
  // The open folder's list; null while it loads.
  source: MediaSource | null;
  openFolder: string | null;
  onOpenFolder: (label: string | null) => void;
  onOpenItem: (item: MediaItem, position: number) => void;
  grid: GridHandlers;
}

export function FoldersView({ folders, source, openFolder, onOpenFolder, onOpenItem, grid }: FoldersViewProps) {
  const t = useT();
  const labels = useMemo(() => tileLabels(folders), [folders]);
  const tile = (label: string) => <FolderTile key={label} label={label} group={folders?.groups.get(label)} onOpen={() => onOpenFolder(label)} />;
  if (openFolder !== null) {
    return (
      <section className="flex flex-col gap-3" aria-label={openFolder}>
        <div className="flex items-center gap-3">
          <button type="button" onClick={() => onOpenFolder(null)} aria-label={t("libraryScreen.breadcrumbFolders")} className="rounded-full border border-sorvi-border bg-white/70 p-2">
            <ArrowLeft className="size-4 rtl:rotate-180" aria-hidden />
          </button>
          <nav className="text-xs text-sorvi-muted" aria-label={t("common.folderPath")}>
            {t("libraryScreen.breadcrumbLibrary")} / {t("libraryScreen.breadcrumbFolders")}
          </nav>
        </div>
        <h2 className="font-serif text-2xl">
          <PathText path={openFolder} />
        </h2>
        {source ? <MonthGrid {...grid} source={source} onOpen={onOpenItem} /> : null}
      </section>
    );
  }
  if (labels.length > kPlainFolders) {
    // A folder a day makes thousands of tiles: only the rows near the view are drawn.
    return (
      <VirtualRows
        rowCount={(width) => Math.ceil(labels.length / folderColumns(width))}
        estimate={(width) => (width - kFolderGap * (folderColumns(width) - 1)) / folderColumns(width) + kFolderCaption}
        gap={kFolderGap}
        rowKey={(index) => index}
      >
        {(index, width) => {
          const columns = folderColumns(width);
          return (
            <div className="grid gap-4" style={{ gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` }}>
              {labels.slice(index * columns, (index + 1) * columns).map(tile)}
            </div>
          );
        }}
      </VirtualRows>
    );
  }
  return (
    <div className="grid grid-cols-2 gap-4 md:grid-cols-3 xl:grid-cols-4">
      {labels.map(tile)}
    </div>
  );
}

// More folders than this are laid out in rows drawn only near the view, with as many
// tiles a row as the list's width holds.
const kPlainFolders = 48;
const kFolderGap = 16;
const kFolderCaption = 72; // the label and the count under a tile's pictures, with padding

function folderColumns(width: number): number {
  return width >= 900 ? 4 : width >= 600 ? 3 : 2;
}

function reasonText(reason: string, t: (key: string) => string): string {
  const key = `cleanup.groupReason.${reason}`;
  return keyExists(key) ? t(key) : reason.replace(/_/g, " ");
}

interface StacksViewProps {
  // The groups' outline: a stack's whole items are read when it is opened.
  groups: DuplicateOutline[];
  // No analysis is on its way and one has answered: no stacks then means none exist.
  settled: boolean;
  loadItems: (ids: number[]) => Promise<MediaItem[]>;
  onOpenInGroup: (items: MediaItem[], item: MediaItem) => void;
  grid: GridHandlers;
}

export function StacksView({ groups, settled, loadItems, onOpenInGroup, grid }: StacksViewProps) {
  const t = useT();
  const stacks = useMemo(() => groups.filter((g) => g.items.length > 1), [groups]);
  // Which stacks are open, kept here: a stack scrolled out of a long list leaves the page
  // and comes back as the user left it.
  const [opened, setOpened] = useState<ReadonlySet<string>>(() => new Set());
  const toggle = useCallback((id: string, open: boolean) => {
    setOpened((before) => {
      if (before.has(id) === open) return before;
      const after = new Set(before);
      if (open) after.add(id);
      else after.delete(id);
      return after;
    });
  }, []);
  if (stacks.length === 0) return <p className="text-sm text-sorvi-muted">{t(settled ? "libraryScreen.stacksNone" : "libraryScreen.stacksEmptyLoading")}</p>;
  const section = (group: DuplicateOutline) => {
    const bestIndex = group.bestId === null ? -1 : group.items.findIndex((i) => i.id === group.bestId);
    return (
      <StackSection
        key={group.id}
        group={group}
        bestIndex={bestIndex}
        open={opened.has(group.id)}
        onToggle={toggle}
        grid={grid}
        loadItems={loadItems}
        onOpenInGroup={onOpenInGroup}
      />
    );
  };
  return (
    <section className="flex flex-col gap-3" aria-label={t("libraryScreen.stacksHeading")}>
      <div>
        <h2 className="font-serif text-2xl">{t("libraryScreen.stacksHeading")}</h2>
        <p className="text-sm text-sorvi-muted">{t("libraryScreen.stacksSubtitle")}</p>
      </div>
      {stacks.length > kPlainStacks ? (
        // A large library has thousands of stacks: only those near the view are drawn.
        <VirtualRows rowCount={() => stacks.length} estimate={() => kClosedStackHeight} gap={kStackGap} rowKey={(index) => stacks[index].id}>
          {(index) => section(stacks[index])}
        </VirtualRows>
      ) : (
        stacks.map(section)
      )}
    </section>
  );
}

const kPlainStacks = 40;
const kClosedStackHeight = 48;
const kStackGap = 12;

interface StackSectionProps {
  group: DuplicateOutline;
  bestIndex: number;
  open: boolean;
  onToggle: (id: string, open: boolean) => void;
  loadItems: (ids: number[]) => Promise<MediaItem[]>;
  onOpenInGroup: (items: MediaItem[], item: MediaItem) => void;
  grid: GridHandlers;
}

// A stack's grid is drawn only while its section is open, and its items are read when
// it first opens: a library with thousands of stacks would otherwise lay out thousands
// of grids nobody sees, and send every member's whole item before the first shows.
// Its props are plain values and handlers that keep their identity, so the sections
// drawn are not drawn again when the screen redraws for something else (the outline
// asked again at each visit of the view, answered unchanged).
const StackSection = memo(function StackSection({ group, bestIndex, open, onToggle, loadItems, onOpenInGroup, grid }: StackSectionProps) {
  const t = useT();
  const items = useStackItems(group, open, loadItems);
  const source = useMemo(() => (items ? new ListSource(items) : null), [items]);
  return (
    <details className="sorvi-glass rounded-2xl p-3" open={open} onToggle={(event) => onToggle(group.id, event.currentTarget.open)}>
      <summary className="flex cursor-pointer flex-wrap items-center gap-3 text-sm">
        <span className="font-semibold">{reasonText(group.reason, t)}</span>
        <span className="text-sorvi-muted">{t("libraryScreen.itemsInGroup", { count: group.items.length })}</span>
        {bestIndex >= 0 ? (
          <span className="rounded-full bg-[#e4f4ef] px-2 py-0.5 text-xs text-sorvi-secondary">
            {t("libraryScreen.stackSuggestedBest", { n: bestIndex + 1 })}
          </span>
        ) : null}
      </summary>
      {open && items && source ? (
        <div className="mt-3">
          <MonthGrid {...grid} source={source} bestId={group.bestId} showPositions onOpen={(item) => onOpenInGroup(items, item)} />
        </div>
      ) : null}
    </details>
  );
});

// The stack's items once it is open: read then, again for another analysis's group (a
// failed read is tried at the next opening); null until they are read.
function useStackItems(group: DuplicateOutline, open: boolean, loadItems: (ids: number[]) => Promise<MediaItem[]>): MediaItem[] | null {
  const [read, setRead] = useState<{ group: DuplicateOutline; items: MediaItem[] } | null>(null);
  useEffect(() => {
    if (!open || read?.group === group) return;
    let live = true;
    loadItems(group.items.map((member) => member.id))
      .then((items) => {
        if (live) setRead({ group, items });
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [group, open, read, loadItems]);
  return read?.group === group ? read.items : null;
}

export function FoldersFooter({ roots }: { roots: string[] }) {
  const t = useT();
  return (
    <footer className="flex flex-col gap-1 border-t border-sorvi-border/70 pt-4 text-xs text-sorvi-muted" aria-label={t("libraryFolders.title")}>
      <span className="font-semibold uppercase tracking-wide">{t("libraryFolders.title")}</span>
      {roots.length === 0 ? (
        <span>{t("libraryFolders.none")}</span>
      ) : (
        <ul>
          {roots.map((root) => (
            <li key={root} className="truncate font-mono">
              <PathText path={root} />
            </li>
          ))}
        </ul>
      )}
    </footer>
  );
}
