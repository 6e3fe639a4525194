import { ImageIcon } from "lucide-react";
import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { PathText } from "@/components/path-text";
import { cn } from "@/lib/cn";
import { useLanguage } from "@/lib/i18n/i18n";
import { thumbnailUrl } from "@/lib/media-sources";
import type { MediaItem } from "@/types/records";
import { captureDay, centredScrollLeft, kStripSlot, stripWindow } from "./capsule-figures";
import { readablePath } from "@/lib/paths";
import { shortDate } from "@/lib/short-date";

interface CapsuleStripProps {
  items: MediaItem[];
  index: number;
  onPick: (index: number) => void;
  reducedMotion: boolean;
  label: string;
}

function stripDate(capturedAt: string | null | undefined, language: string): string {
  const day = captureDay(capturedAt);
  if (!day) return "";
  return shortDate(day, language, { year: false });
}

// Every shown moment in one horizontal row; only the slots near the visible part are
// in the page. The current moment is highlighted and kept in the middle.
export function CapsuleStrip({ items, index, onPick, reducedMotion, label }: CapsuleStripProps) {
  const language = useLanguage();
  const scrollerRef = useRef<HTMLDivElement>(null);
  const [viewport, setViewport] = useState({ left: 0, width: 0 });

  useLayoutEffect(() => {
    const scroller = scrollerRef.current;
    if (!scroller) return;
    const update = () => setViewport({ left: scroller.scrollLeft, width: scroller.clientWidth });
    update();
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(update) : null;
    observer?.observe(scroller);
    scroller.addEventListener("scroll", update, { passive: true });
    return () => {
      observer?.disconnect();
      scroller.removeEventListener("scroll", update);
    };
  }, []);

  useEffect(() => {
    const scroller = scrollerRef.current;
    if (!scroller) return;
    const left = centredScrollLeft(index, scroller.clientWidth, items.length);
    if (typeof scroller.scrollTo === "function") scroller.scrollTo({ left, behavior: reducedMotion ? "auto" : "smooth" });
  }, [index, items.length, reducedMotion]);

  const { start, end } = stripWindow(viewport.left, viewport.width || kStripSlot * 6, items.length);
  return (
    <div ref={scrollerRef} className="w-full overflow-x-auto pb-1" role="list" aria-label={label}>
      <div className="relative h-[132px]" style={{ width: items.length * kStripSlot }}>
        {items.slice(start, end).map((item, offset) => {
          const position = start + offset;
          const src = thumbnailUrl(item);
          return (
            <button
              key={item.id}
              type="button"
              role="listitem"
              aria-current={position === index ? "true" : undefined}
              aria-label={readablePath(item.fileName)}
              onClick={() => onPick(position)}
              className={cn(
                "absolute top-0 flex h-full w-[152px] flex-col gap-1 rounded-xl p-1.5 text-start text-white/85",
                position === index ? "bg-white/20 ring-2 ring-[#f28a67]" : "hover:bg-white/10",
              )}
              style={{ left: position * kStripSlot }}
            >
              <span className="grid h-[84px] w-full place-items-center overflow-hidden rounded-lg bg-black/30">
                {src ? <img src={src} alt="" loading="lazy" className="size-full object-cover" /> : <ImageIcon className="size-5" aria-hidden />}
              </span>
              <span className="text-[11px] font-semibold">{stripDate(item.capturedAt, language)}</span>
              <span className="truncate text-[11px] opacity-75">
                <PathText path={item.fileName} />
              </span>
            </button>
          );
        })}
      </div>
    </div>
  );
}
