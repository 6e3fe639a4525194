import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useSyncExternalStore } from "react";
import { useLanguage } from "@/lib/i18n/i18n";
import type { MediaSource, MonthRange } from "@/lib/media-source";
import { monthHeading } from "@/lib/month-groups";
import { anchorAt, heightOfAnchor, layoutMonths, rowsBetween, type GridLayout, type LaidRow } from "@/lib/month-layout";
import type { MediaItem } from "@/types/records";
import { MediaTile } from "./media-tile";
import { useScrollView } from "./use-scroll-view";
import { useScrollWindow } from "./use-scroll-window";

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

// The item ranges of the rows drawn, one per month and in drawing order.
function rangesOf(rows: LaidRow[]): MonthRange[] {
  const ranges: MonthRange[] = [];
  for (const row of rows) {
    if (row.kind !== "cells") continue;
    const last = ranges.at(-1);
    if (last && last.month === row.month && last.to === row.first) last.to = row.first + row.count;
    else ranges.push({ month: row.month, from: row.first, to: row.first + row.count });
  }
  return ranges;
}

// Keeps the rows in view where they are when the months change size underneath (a scan
// adds items above them) or the grid is resized; a new source starts at its beginning.
// Either only while the top of the view lies inside this grid: several grids can share
// a scrolling ancestor (the stacks), and what comes in at a grid's top while its top is
// in view is meant to be seen.
function useKeepInPlace(scroller: HTMLElement | null, source: MediaSource, layout: GridLayout, gridTop: number, lastTop: { current: number }): void {
  const before = useRef<{ source: MediaSource; layout: GridLayout } | null>(null);
  useLayoutEffect(() => {
    const previous = before.current;
    before.current = { source, layout };
    if (!scroller || !previous || previous.layout === layout) return;
    const y = lastTop.current - gridTop;
    if (y <= 0 || y >= previous.layout.height) return;
    if (previous.source !== source) {
      scroller.scrollTop = gridTop;
      lastTop.current = gridTop;
      return;
    }
    const anchor = anchorAt(previous.layout, y);
    const next = anchor ? heightOfAnchor(layout, anchor) : null;
    if (next !== null && Math.round(next) !== Math.round(y)) {
      scroller.scrollTop = gridTop + next;
      lastTop.current = scroller.scrollTop;
    }
  }, [scroller, source, layout, gridTop, lastTop]);
}

// Media grouped by capture month in rows of five, from a source that may hold only
// some of its items. The height of the whole list is laid out from the months' sizes,
// so the scroll bar stands for all of it; only the rows near the visible part of the
// nearest scrolling ancestor are in the page, and their items are asked of the source
// as they come into view. Without a scrolling ancestor only the first month's heading
// and first row are drawn.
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

  const overscan = kOverscanRows * (rowHeight + kGap);
  const from = scrollParent ? view.top - margin - overscan : 0;
  const to = scrollParent ? view.top - margin + view.height + overscan : kHeadingHeight + 1;
  const rows = rowsBetween(layout, from, to);
  const rowsKey = rows.map((row) => row.id).join(",");
  const selected = useMemo(() => new Set(selectedIds), [selectedIds]);

  useEffect(() => {
    source.want(rangesOf(rows));
    // The rows are named by rowsKey; the source's own changes do not ask again.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [source, rowsKey]);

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
  return <h3 className="flex h-[52px] items-end pb-2.5 font-serif text-xl text-sorvi-ink">{monthHeading(monthKey, language)}</h3>;
});
