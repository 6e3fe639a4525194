import { useVirtualizer } from "@tanstack/react-virtual";
import { useCallback, useLayoutEffect, useMemo, useRef } from "react";
import { useLanguage } from "@/lib/i18n/i18n";
import { gridRows, groupByMonth, monthHeading, type GridRow } from "@/lib/month-groups";
import type { MediaItem } from "@/types/records";
import { MediaTile } from "./media-tile";
import { useScrollWindow } from "./use-scroll-window";

export interface MonthGridProps {
  items: MediaItem[];
  // The current item (checked outside selection mode).
  currentId: number | null;
  onCurrentChange: (item: MediaItem) => void;
  onOpen: (item: MediaItem) => void;
  // Open the viewer on a single click (outside selection mode).
  openOnClick?: boolean;
  selectionMode?: boolean;
  selectedIds?: number[];
  onToggleSelected?: (id: number) => void;
  onProtectedToggle?: (id: number, value: boolean) => void;
  bestId?: number | null;
  showPositions?: boolean;
  // The list is sorted by capture time, oldest first: so are its months.
  oldestFirst?: boolean;
}

const kColumns = 5;
const kGap = 12;
const kHeadingHeight = 52;
const kPositionLine = 28;
const kOverscanRows = 2;

function cellRowHeight(width: number, showPositions: boolean): number {
  const cell = Math.max(1, Math.round((width - kGap * (kColumns - 1)) / kColumns));
  return cell + (showPositions ? kPositionLine : 0);
}

// Media grouped by capture month in rows of five. Only the rows near the visible part
// of the nearest scrolling ancestor are in the page, so a list of any length costs
// the same to show and to scroll. Without a scrolling ancestor only the first group's
// heading and first row are drawn.
export function MonthGrid(props: MonthGridProps) {
  const { items, showPositions = false, oldestFirst = false } = props;
  const rootRef = useRef<HTMLDivElement>(null);
  const { scrollParent, width, margin } = useScrollWindow(rootRef);

  const rows = useMemo(() => gridRows(groupByMonth(items, oldestFirst), kColumns), [items, oldestFirst]);
  const rowHeight = cellRowHeight(width, showPositions);

  const estimateSize = useCallback(
    (index: number) => (rows[index]?.kind === "heading" ? kHeadingHeight : rowHeight + kGap),
    [rows, rowHeight],
  );
  const virtualizer = useVirtualizer({
    count: rows.length,
    getScrollElement: () => scrollParent,
    estimateSize,
    overscan: kOverscanRows,
    scrollMargin: margin,
  });

  useLayoutEffect(() => {
    virtualizer.measure();
  }, [virtualizer, rowHeight, rows]);

  if (!scrollParent) {
    const firstRows = rows.slice(0, 2);
    return (
      <div ref={rootRef} className="flex flex-col">
        {firstRows.map((row, index) => (
          <GridRowView key={index} row={row} {...props} />
        ))}
      </div>
    );
  }

  return (
    <div ref={rootRef} className="relative w-full shrink-0" style={{ height: virtualizer.getTotalSize() }}>
      {virtualizer.getVirtualItems().map((virtualRow) => (
        <div
          key={virtualRow.key}
          className="absolute inset-x-0 top-0"
          style={{ transform: `translateY(${virtualRow.start - margin}px)`, height: virtualRow.size }}
        >
          <GridRowView row={rows[virtualRow.index]} {...props} />
        </div>
      ))}
    </div>
  );
}

function GridRowView({ row, ...props }: MonthGridProps & { row: GridRow }) {
  const {
    currentId,
    onCurrentChange,
    onOpen,
    openOnClick = false,
    selectionMode = false,
    selectedIds = [],
    onToggleSelected,
    onProtectedToggle,
    bestId = null,
    showPositions = false,
  } = props;
  const onClick = useCallback(
    (item: MediaItem) => {
      if (selectionMode) {
        onToggleSelected?.(item.id);
        onCurrentChange(item);
        return;
      }
      onCurrentChange(item);
      if (openOnClick) onOpen(item);
    },
    [selectionMode, onToggleSelected, onCurrentChange, openOnClick, onOpen],
  );

  if (row.kind === "heading") {
    return <MonthHeading monthKey={row.key} />;
  }
  return (
    <div className="grid grid-cols-5 gap-3">
      {row.items.map((item, offset) => (
        <MediaTile
          key={item.id}
          item={item}
          position={showPositions ? row.firstIndex + offset + 1 : null}
          checked={selectionMode ? selectedIds.includes(item.id) : item.id === currentId}
          isBest={bestId !== null && item.id === bestId}
          onClick={onClick}
          onDoubleClick={onOpen}
          onProtectedToggle={onProtectedToggle}
        />
      ))}
    </div>
  );
}

// Months are named in the interface's language, as the time screen's own headings
// and the memories are, not in the system's.
function MonthHeading({ monthKey }: { monthKey: string }) {
  const language = useLanguage();
  return <h3 className="flex h-[52px] items-end pb-2.5 font-serif text-xl text-sorvi-ink">{monthHeading(monthKey, language)}</h3>;
}
