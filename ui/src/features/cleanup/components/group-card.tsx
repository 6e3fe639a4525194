import { useVirtualizer } from "@tanstack/react-virtual";
import { Folder, Heart } from "lucide-react";
import { useEffect, useRef, useState } from "react";
import { FallbackImage } from "@/components/fallback-image";
import { PathText } from "@/components/path-text";
import { cn } from "@/lib/cn";
import { byteSizeText, sizeText } from "@/lib/format";
import { useT } from "@/lib/i18n/i18n";
import { thumbnailUrl } from "@/lib/media-sources";
import { blurScoreText } from "@/lib/quality";
import type { DuplicateGroup, MediaItem } from "@/types/records";
import { confidenceText, folderOf, reasonTitle, shortFolder } from "../cleanup-figures";
import { readablePath } from "@/lib/paths";

export interface GroupCardProps {
  group: DuplicateGroup;
  keeperId: number | null;
  busy: boolean;
  hasDestination: boolean;
  onChooseKeeper: (groupId: string, itemId: number) => void;
  onPreview: (items: MediaItem[], item: MediaItem) => void;
  onCompare: (group: DuplicateGroup) => void;
  onSaveKeeper: (group: DuplicateGroup) => void;
  onArchiveExtras: (group: DuplicateGroup) => void;
}

// A thumbnail that previews its item when clicked.
export function PreviewThumb({ item, onPreview, className }: { item: MediaItem; onPreview: () => void; className?: string }) {
  const t = useT();
  const src = thumbnailUrl(item);
  const unavailable = <span className="px-2 text-center text-xs text-sorvi-muted">{t("duplicates.previewUnavailable")}</span>;
  return (
    <button
      type="button"
      onClick={onPreview}
      aria-label={t("duplicates.preview", { name: readablePath(item.fileName) })}
      className={cn("grid place-items-center overflow-hidden rounded-2xl bg-sorvi-elevated", className)}
    >
      {src ? <FallbackImage src={src} fallbackSrc={null} alt={readablePath(item.fileName)} className="size-full object-cover" unavailable={unavailable} /> : unavailable}
    </button>
  );
}

// The folder a copy lies in, so that the user sees which file stays and which goes.
export function FolderLine({ filePath }: { filePath: string }) {
  return (
    <span className="flex min-w-0 items-center gap-1 text-xs text-[#5f6875]" title={readablePath(folderOf(filePath))} data-folder>
      <Folder className="size-3.5 shrink-0" aria-hidden />
      <PathText path={shortFolder(filePath)} className="truncate" />
    </span>
  );
}

function ItemCard({ item, chosen, onChoose, onPreview }: { item: MediaItem; chosen: boolean; onChoose: () => void; onPreview: () => void }) {
  const t = useT();
  return (
    <div
      data-item-card={readablePath(item.fileName)}
      className={cn("flex flex-col gap-2 rounded-3xl border-2 bg-white/80 p-3", chosen ? "border-[#ef623f]" : "border-sorvi-border")}
    >
      <PreviewThumb item={item} onPreview={onPreview} className="aspect-[4/3] w-full" />
      <span className="flex items-center gap-1 truncate text-sm font-semibold" title={readablePath(item.filePath)}>
        {item.isProtected ? <Heart className="size-3.5 shrink-0 fill-[#ef623f] text-[#ef623f]" aria-label={t("cleanup.favoriteBadge")} /> : null}
        <span className="truncate">
          <PathText path={item.fileName} />
        </span>
      </span>
      <FolderLine filePath={item.filePath} />
      <span className="text-xs text-sorvi-muted">
        {byteSizeText(item.fileSize)} | {t("duplicates.blurShort", { v: blurScoreText(item.blurScore) })}
      </span>
      <span className="text-xs text-sorvi-muted">{sizeText(item)}</span>
      <button
        type="button"
        onClick={onChoose}
        aria-pressed={chosen}
        className={cn(
          "rounded-full border px-3 py-1.5 text-xs font-semibold",
          chosen ? "border-[#f2c9b3] bg-[#ffe7d8] text-[#ef623f]" : "border-sorvi-border bg-white/70",
        )}
      >
        {chosen ? t("duplicates.selectedKeeper") : t("duplicates.setKeeper")}
      </button>
    </div>
  );
}

const kPlainGridMax = 6;
const kRowEstimate = 280;
const kRowGap = 12;

function columnsFor(width: number): number {
  if (width < 768) return 1;
  if (width < 1536) return 2;
  return 3;
}

// A large group's items in rows drawn only near the visible part of its own scroll box.
function VirtualItemGrid({ items, renderItem }: { items: MediaItem[]; renderItem: (item: MediaItem) => React.ReactNode }) {
  const boxRef = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  useEffect(() => {
    const box = boxRef.current;
    if (!box) return;
    const update = () => setWidth(box.clientWidth);
    update();
    const observer = new ResizeObserver(update);
    observer.observe(box);
    return () => observer.disconnect();
  }, []);
  const columns = columnsFor(width);
  const rows = Math.ceil(items.length / columns);
  const virtualizer = useVirtualizer({
    count: rows,
    getScrollElement: () => boxRef.current,
    estimateSize: () => kRowEstimate + kRowGap,
    overscan: 1,
  });
  return (
    <div ref={boxRef} className="max-h-[36rem] overflow-y-auto" data-testid="group-items-scroll">
      <div className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
        {virtualizer.getVirtualItems().map((row) => (
          <div
            key={row.key}
            data-index={row.index}
            ref={virtualizer.measureElement}
            className="absolute inset-x-0 top-0 grid gap-3 pb-3"
            style={{ transform: `translateY(${row.start}px)`, gridTemplateColumns: `repeat(${columns}, minmax(0, 1fr))` }}
          >
            {items.slice(row.index * columns, row.index * columns + columns).map(renderItem)}
          </div>
        ))}
      </div>
    </div>
  );
}

// One duplicate group: why its items belong together, each item with its keeper
// choice, and what can be done with the group.
export function GroupCard(props: GroupCardProps) {
  const t = useT();
  const { group, keeperId, busy } = props;
  const renderItem = (item: MediaItem) => (
    <ItemCard
      key={item.id}
      item={item}
      chosen={item.id === keeperId}
      onChoose={() => props.onChooseKeeper(group.id, item.id)}
      onPreview={() => props.onPreview(group.items, item)}
    />
  );
  return (
    <article className="sorvi-glass flex flex-col gap-3 rounded-3xl p-4" aria-label={reasonTitle(group.reason, t)} data-group-id={group.id}>
      <header className="flex flex-wrap items-center gap-2">
        <h3 className="font-serif text-lg">{reasonTitle(group.reason, t)}</h3>
        <span className="rounded-full bg-sorvi-elevated px-2.5 py-0.5 text-xs text-sorvi-muted">{confidenceText(group.confidence, t)}</span>
        <span className="text-xs text-[#5f6875]">{t("duplicates.relatedItems", { count: group.items.length })}</span>
      </header>
      <p className="text-xs text-sorvi-muted">{t("duplicates.setKeeperHint")}</p>
      <div className="flex flex-wrap gap-2">
        <button type="button" onClick={() => props.onCompare(group)} disabled={group.items.length < 2} className="rounded-full border border-sorvi-border bg-white/70 px-3 py-1.5 text-xs font-semibold disabled:opacity-50">
          {t("duplicates.compareVsNext")}
        </button>
        <button type="button" onClick={() => props.onSaveKeeper(group)} disabled={keeperId === null || !props.hasDestination || busy} className="rounded-full border border-sorvi-border bg-white/70 px-3 py-1.5 text-xs font-semibold disabled:opacity-50">
          {t("duplicates.saveThisKeeper")}
        </button>
        <button type="button" onClick={() => props.onArchiveExtras(group)} disabled={group.items.length < 2 || keeperId === null || busy} className="sorvi-cta rounded-full px-3 py-1.5 text-xs font-semibold disabled:opacity-50">
          {t("duplicates.archiveExtras")}
        </button>
      </div>
      {group.items.length > kPlainGridMax ? (
        <VirtualItemGrid items={group.items} renderItem={renderItem} />
      ) : (
        <div className="grid grid-cols-1 gap-3 md:grid-cols-2 2xl:grid-cols-3">{group.items.map(renderItem)}</div>
      )}
    </article>
  );
}
