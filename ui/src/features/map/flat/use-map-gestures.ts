import { useEffect, useRef, type PointerEvent as ReactPointerEvent, type RefObject } from "react";
import { wheelFactor, zoomAbout } from "./flat-geometry";
import type { ViewTransformControl } from "./use-view-transform";

const kDragThreshold = 3;
const kPinClickSlack = 14;
const kDraggedClearMs = 40;
const kMinPinchDistance = 10;

interface Drag {
  startX: number;
  startY: number;
  from: { k: number; x: number; y: number };
  moved: boolean;
}

interface Pinch {
  distance: number;
  k: number;
}

interface PinPress {
  id: string;
  x: number;
  y: number;
}

export interface GestureHandlers {
  onPointerDown(event: ReactPointerEvent<SVGSVGElement>): void;
  onPointerMove(event: ReactPointerEvent<SVGSVGElement>): void;
  onPointerUp(event: ReactPointerEvent<SVGSVGElement>): void;
  onPointerCancel(event: ReactPointerEvent<SVGSVGElement>): void;
}

export interface GestureCallbacks {
  // A release without a drag at a view point, not on a pin.
  onMapClick(x: number, y: number): void;
  onPinClick(id: string): void;
}

const pinOf = (target: EventTarget | null) => (target instanceof Element ? target.closest<SVGElement>("[data-pin-id]") : null);

// Wheel zoom, drag, pinch and clicks on the flat map. A press on a pin never drags;
// it selects the pin when released on it within 14 pixels. A drag of more than 3
// pixels is no click.
export function useMapGestures(svg: RefObject<SVGSVGElement | null>, view: ViewTransformControl, callbacks: GestureCallbacks): GestureHandlers {
  const pointers = useRef(new Map<number, { x: number; y: number }>());
  const drag = useRef<Drag | null>(null);
  const pinch = useRef<Pinch | null>(null);
  const pinPress = useRef<PinPress | null>(null);
  const dragged = useRef(false);
  const draggedTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const latest = useRef({ view, callbacks });
  useEffect(() => {
    latest.current = { view, callbacks };
  });

  useEffect(() => {
    const element = svg.current;
    if (!element) return;
    const onWheel = (event: WheelEvent) => {
      event.preventDefault();
      const box = element.getBoundingClientRect();
      const { view: v } = latest.current;
      v.stopAnimation();
      v.apply(zoomAbout(v.live(), wheelFactor(event.deltaY, event.deltaMode), event.clientX - box.left, event.clientY - box.top), "later");
    };
    element.addEventListener("wheel", onWheel, { passive: false });
    return () => {
      element.removeEventListener("wheel", onWheel);
      if (draggedTimer.current !== null) clearTimeout(draggedTimer.current);
    };
  }, [svg]);

  const local = (event: ReactPointerEvent<SVGSVGElement>) => {
    const box = event.currentTarget.getBoundingClientRect();
    return { x: event.clientX - box.left, y: event.clientY - box.top };
  };

  const startPinch = () => {
    const [a, b] = [...pointers.current.values()];
    pinch.current = { distance: Math.max(kMinPinchDistance, Math.hypot(a.x - b.x, a.y - b.y)), k: latest.current.view.live().k };
    drag.current = null;
  };

  const end = (event: ReactPointerEvent<SVGSVGElement>, released: boolean) => {
    const at = local(event);
    pointers.current.delete(event.pointerId);
    const { view: v, callbacks: c } = latest.current;
    const press = pinPress.current;
    pinPress.current = null;
    if (press) {
      const onSamePin = pinOf(event.target)?.dataset.pinId === press.id;
      if (released && onSamePin && drag.current === null && Math.hypot(at.x - press.x, at.y - press.y) <= kPinClickSlack) c.onPinClick(press.id);
      return;
    }
    if (pinch.current) {
      if (pointers.current.size < 2) {
        pinch.current = null;
        v.apply(v.live(), "now");
      }
      return;
    }
    const current = drag.current;
    drag.current = null;
    if (!current) return;
    if (current.moved) {
      v.apply(v.live(), "now");
      dragged.current = true;
      if (draggedTimer.current !== null) clearTimeout(draggedTimer.current);
      draggedTimer.current = setTimeout(() => {
        dragged.current = false;
      }, kDraggedClearMs);
    } else if (released && !dragged.current) {
      c.onMapClick(at.x, at.y);
    }
  };

  return {
    onPointerDown(event) {
      const at = local(event);
      const pin = pinOf(event.target);
      if (pin?.dataset.pinId && pointers.current.size === 0) {
        pinPress.current = { id: pin.dataset.pinId, ...at };
        return;
      }
      if (event.pointerType === "touch") event.currentTarget.setPointerCapture(event.pointerId);
      pointers.current.set(event.pointerId, at);
      latest.current.view.stopAnimation();
      if (pointers.current.size >= 2) startPinch();
      else drag.current = { startX: at.x, startY: at.y, from: latest.current.view.live(), moved: false };
    },
    onPointerMove(event) {
      if (!pointers.current.has(event.pointerId)) return;
      const at = local(event);
      pointers.current.set(event.pointerId, at);
      const { view: v } = latest.current;
      if (pinch.current && pointers.current.size >= 2) {
        const [a, b] = [...pointers.current.values()];
        const distance = Math.max(kMinPinchDistance, Math.hypot(a.x - b.x, a.y - b.y));
        const k = (pinch.current.k * distance) / pinch.current.distance;
        const live = v.live();
        v.apply(zoomAbout(live, k / live.k, (a.x + b.x) / 2, (a.y + b.y) / 2), "later");
        return;
      }
      const current = drag.current;
      if (!current) return;
      const dx = at.x - current.startX;
      const dy = at.y - current.startY;
      if (!current.moved && Math.hypot(dx, dy) > kDragThreshold) current.moved = true;
      if (current.moved) v.apply({ k: current.from.k, x: current.from.x + dx, y: current.from.y + dy }, "later");
    },
    onPointerUp: (event) => end(event, true),
    onPointerCancel: (event) => end(event, false),
  };
}
