import { Maximize, ZoomIn, ZoomOut } from "lucide-react";
import { useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent, type PointerEvent as ReactPointerEvent } from "react";
import { FallbackImage } from "@/components/fallback-image";
import { useT } from "@/lib/i18n/i18n";
import { usePrefersReducedMotion } from "./use-reduced-motion";
import {
  canDrag,
  canZoomIn,
  canZoomOut,
  doubleClickZoom,
  isFitted,
  kButtonStep,
  kFitted,
  kKeyStep,
  wheelFactor,
  zoomBy,
  type Point,
  type ZoomView,
} from "./zoom";

// A point of the page relative to the view's centre.
function pointInView(view: HTMLElement | null, clientX: number, clientY: number): Point {
  const box = view?.getBoundingClientRect();
  if (!box) return { x: 0, y: 0 };
  return { x: clientX - (box.left + box.width / 2), y: clientY - (box.top + box.height / 2) };
}

interface ZoomablePhotoProps {
  src: string;
  fallbackSrc: string | null;
  alt: string;
}

// A photo that zooms with the wheel, pinch, keys, buttons and double-click, and pans by
// dragging once zoomed. Each new photo starts fitted and takes the keyboard focus.
export function ZoomablePhoto({ src, fallbackSrc, alt }: ZoomablePhotoProps) {
  const t = useT();
  const viewRef = useRef<HTMLDivElement>(null);
  const [view, setView] = useState<ZoomView>(kFitted);
  const [dragging, setDragging] = useState(false);
  const reducedMotion = usePrefersReducedMotion();
  const pointers = useRef(new Map<number, Point>());
  const lastPinch = useRef<number | null>(null);

  useEffect(() => {
    setView(kFitted);
    viewRef.current?.focus({ preventScroll: true });
  }, [src]);

  const pointIn = (clientX: number, clientY: number) => pointInView(viewRef.current, clientX, clientY);

  // The wheel listener is not passive, so the page does not scroll while zooming.
  useEffect(() => {
    const element = viewRef.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      if (event.ctrlKey || event.metaKey) return;
      event.preventDefault();
      const at = pointInView(element, event.clientX, event.clientY);
      setView((v) => zoomBy(v, wheelFactor(event.deltaY), at));
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => element.removeEventListener("wheel", onWheel);
  }, []);

  const onPointerDown = (event: ReactPointerEvent) => {
    pointers.current.set(event.pointerId, { x: event.clientX, y: event.clientY });
    if (pointers.current.size === 1 && event.button === 0 && canDrag(view)) {
      setDragging(true);
      (event.target as Element).setPointerCapture?.(event.pointerId);
    }
  };

  const onPointerMove = (event: ReactPointerEvent) => {
    const before = pointers.current.get(event.pointerId);
    if (!before) return;
    const now = { x: event.clientX, y: event.clientY };
    pointers.current.set(event.pointerId, now);
    if (pointers.current.size === 2) {
      const [a, b] = [...pointers.current.values()];
      const distance = Math.hypot(a.x - b.x, a.y - b.y);
      const middle = pointIn((a.x + b.x) / 2, (a.y + b.y) / 2);
      if (lastPinch.current !== null && lastPinch.current > 0) {
        const factor = distance / lastPinch.current;
        setView((v) => zoomBy(v, factor, middle));
      }
      lastPinch.current = distance;
      return;
    }
    if (dragging) setView((v) => ({ ...v, x: v.x + now.x - before.x, y: v.y + now.y - before.y }));
  };

  const onPointerEnd = (event: ReactPointerEvent) => {
    pointers.current.delete(event.pointerId);
    if (pointers.current.size < 2) lastPinch.current = null;
    if (pointers.current.size === 0) setDragging(false);
  };

  const onKeyDown = (event: ReactKeyboardEvent) => {
    if (event.key === "+" || event.key === "=") setView((v) => zoomBy(v, kKeyStep));
    else if (event.key === "-" || event.key === "_") setView((v) => zoomBy(v, 1 / kKeyStep));
    else if (event.key === "0") setView(kFitted);
    else return;
    event.preventDefault();
  };

  const animate = !dragging && !reducedMotion;
  const buttonClass = "rounded-full bg-black/50 p-1.5 text-white hover:bg-black/70 disabled:opacity-40";
  return (
    <div className="relative size-full">
      <div
        ref={viewRef}
        tabIndex={0}
        role="img"
        aria-label={t("placeRelive.ariaZoomViewport")}
        data-scale={view.scale.toFixed(3) /* eslint-disable-line no-restricted-syntax -- a test hook, not a text */}
        onKeyDown={onKeyDown}
        onDoubleClick={(event) => {
          const at = pointIn(event.clientX, event.clientY);
          setView((v) => doubleClickZoom(v, at));
        }}
        onPointerDown={onPointerDown}
        onPointerMove={onPointerMove}
        onPointerUp={onPointerEnd}
        onPointerCancel={onPointerEnd}
        className="size-full touch-none select-none overflow-hidden rounded-2xl outline-none focus-visible:ring-2 focus-visible:ring-white/70"
        style={{ cursor: canDrag(view) ? (dragging ? "grabbing" : "grab") : "zoom-in" }}
      >
        <div
          className="flex size-full items-center justify-center"
          style={{
            transform: `translate(${view.x}px, ${view.y}px) scale(${view.scale})`,
            transition: animate ? "transform 90ms ease-out" : "none",
          }}
        >
          <FallbackImage
            key={src}
            src={src}
            fallbackSrc={fallbackSrc}
            alt={alt}
            className="pointer-events-none max-h-full max-w-full object-contain"
            unavailable={<span className="text-sm text-white/80">{alt}</span>}
          />
        </div>
      </div>
      <div className="absolute bottom-3 end-3 flex gap-1.5">
        <button type="button" aria-label={t("placeRelive.zoomOut")} title={t("placeRelive.zoomOut")} disabled={!canZoomOut(view)} onClick={() => setView((v) => zoomBy(v, 1 / kButtonStep))} className={buttonClass}>
          <ZoomOut className="size-4" aria-hidden />
        </button>
        <button type="button" aria-label={t("placeRelive.zoomIn")} title={t("placeRelive.zoomIn")} disabled={!canZoomIn(view)} onClick={() => setView((v) => zoomBy(v, kButtonStep))} className={buttonClass}>
          <ZoomIn className="size-4" aria-hidden />
        </button>
        <button type="button" aria-label={t("placeRelive.zoomReset")} title={t("placeRelive.zoomReset")} disabled={isFitted(view)} onClick={() => setView(kFitted)} className={buttonClass}>
          <Maximize className="size-4" aria-hidden />
        </button>
      </div>
    </div>
  );
}
