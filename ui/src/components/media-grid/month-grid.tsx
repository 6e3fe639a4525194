import { memo, useCallback, useMemo, useRef, useSyncExternalStore } from "react";
import { useLanguage, useT } from "@/lib/i18n/i18n";
import type { MediaSource } from "@/lib/media-source";
import { kUndatedMonth, monthHeading } from "@/lib/month-groups";
import { layoutMonths, rowsBetween } from "@/lib/month-layout";
import { useIdleStages } from "@/lib/use-idle-stages";
import type { MediaItem } from "@/types/records";
import { MediaTile } from "./media-tile";
import { useKeepInPlace } from "./use-keep-in-place";
import { useScrollView } from "./use-scroll-view";
import { useScrollWindow } from "./use-scroll-window";
import { useWantedRows } from "./use-wanted-rows";

export interface MonthGridProps {
  source: MediaSource;
  // The current item (checked outside selection mode).
  currentId: number | null;
  onCurrentChange: (item: MediaItem) => void;
  // Opens the viewer on an item at its position in the source.
  onOpen: (item: MediaItem, position: number) => void;
  // Open the viewer on a single click (outside selection mode).
  openOnClick?: boolean;
  selectionMode?: boolean;
  selectedIds?: number[];
  onToggleSelected?: (id: number) => void;
  onProtectedToggle?: (id: number, value: boolean) => void;
  bestId?: number | null;
  showPositions?: boolean;
}

const kColumns = 5;
const kGap = 12;
const kHeadingHeight = 52;
const kPositionLine = 28;
const kOverscanRows = 2;
const kNoIds: number[] = [];

function cellRowHeight(width: number, showPositions: boolean): number {
  const cell = Math.max(1, Math.round((width - kGap * (kColumns - 1)) / kColumns));
  return cell + (showPositions ? kPositionLine : 0);
}

// Media grouped by capture month in rows of five, from a source that may hold only
// some of its items. The height of the whole list is laid out from the months' sizes,
// so the scroll bar stands for all of it; only the rows near the visible part of the
// nearest scrolling ancestor are in the page, and their items are asked of the source
// as they come into view. The first drawing holds the visible rows alone, whose pictures
// then load first; the rows around them follow in the page's next idle period, ready
// before a scroll reaches them. Without a scrolling ancestor only the first month's
// heading and first row are drawn.
export function MonthGrid(props: MonthGridProps) {
  const { source, showPositions = false, selectedIds = kNoIds } = props;
  const rootRef = useRef<HTMLDivElement>(null);
  const { scrollParent, width, margin } = useScrollWindow(rootRef);
  const { view, last } = useScrollView(scrollParent);
  const version = useSyncExternalStore(source.subscribe, source.version);

  const months = source.months();
  const rowHeight = cellRowHeight(width, showPositions);
  const layout = useMemo(
    () => layoutMonths(months, { columns: kColumns, rowHeight, headingHeight: kHeadingHeight, gap: kGap }),
    [months, rowHeight],
  );
  useKeepInPlace(scrollParent, source, layout, margin, last);

  const aroundDrawn = useIdleStages(1, scrollParent !== null && months.length > 0, "") > 0;
  const overscan = aroundDrawn ? kOverscanRows * (rowHeight + kGap) : 0;
  const from = scrollParent ? view.top - margin - overscan : 0;
  const to = scrollParent ? view.top - margin + view.height + overscan : kHeadingHeight + 1;
  const rows = rowsBetween(layout, from, to);
  const selected = useMemo(() => new Set(selectedIds), [selectedIds]);
  useWantedRows(source, rows);

  return (
    <div ref={rootRef} data-month-grid className="relative w-full shrink-0" style={{ height: scrollParent ? layout.height : undefined }}>
      {rows.map((row) => (
        <div
          key={row.id}
          className={scrollParent ? "absolute inset-x-0 top-0" : undefined}
          style={scrollParent ? { transform: `translateY(${row.top}px)`, height: row.height } : undefined}
        >
          {row.kind === "heading" ? (
            <MonthHeading monthKey={layout.sections[row.month].key} />
          ) : (
            <CellRow
              {...props}
              version={version}
              month={row.month}
              first={row.first}
              count={row.count}
              firstPosition={layout.sections[row.month].firstPosition + row.first}
              selected={selected}
            />
          )}
        </div>
      ))}
    </div>
  );
}

// One row of cells. Its props are plain values, so rows already drawn are not drawn
// again while the grid scrolls; `version` redraws them when the source's items change.
type CellRowProps = MonthGridProps & {
  version: number;
  month: number;
  first: number;
  count: number;
  firstPosition: number;
  selected: Set<number>;
};

const CellRow = memo(function CellRow({ month, first, count, firstPosition, selected, ...props }: CellRowProps) {
  const {
    source,
    currentId,
    onCurrentChange,
    onOpen,
    openOnClick = false,
    selectionMode = false,
    onToggleSelected,
    onProtectedToggle,
    bestId = null,
    showPositions = false,
  } = props;
  const open = useCallback(
    (item: MediaItem) => {
      const position = source.positionOf(item.id);
      onOpen(item, position >= 0 ? position : firstPosition);
    },
    [source, onOpen, firstPosition],
  );
  const onClick = useCallback(
    (item: MediaItem) => {
      if (selectionMode) {
        onToggleSelected?.(item.id);
        onCurrentChange(item);
        return;
      }
      onCurrentChange(item);
      if (openOnClick) open(item);
    },
    [selectionMode, onToggleSelected, onCurrentChange, openOnClick, open],
  );

  const cells = [];
  for (let i = 0; i < count; i += 1) {
    const item = source.itemAt(month, first + i);
    cells.push(
      item ? (
        <MediaTile
          key={item.id}
          item={item}
          position={showPositions ? firstPosition + i + 1 : null}
          checked={selectionMode ? selected.has(item.id) : item.id === currentId}
          isBest={bestId !== null && item.id === bestId}
          onClick={onClick}
          onDoubleClick={open}
          onProtectedToggle={onProtectedToggle}
        />
      ) : (
        <div key={`waiting-${i}`} className="aspect-square rounded-2xl border border-sorvi-border/70 bg-sorvi-elevated" aria-hidden />
      ),
    );
  }
  return <div className="grid grid-cols-5 gap-3">{cells}</div>;
});

// Months are named in the interface's language, as the time screen's own headings
// and the memories are, not in the system's.
const MonthHeading = memo(function MonthHeading({ monthKey }: { monthKey: string }) {
  const language = useLanguage();
  const t = useT();
  const heading = monthKey === kUndatedMonth ? t("time.undatedGroup") : monthHeading(monthKey, language);
  return <h3 className="flex h-[52px] items-end pb-2.5 font-serif text-xl text-sorvi-ink">{heading}</h3>;
});
