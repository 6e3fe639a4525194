// The zoomable photo's view: a scale between 1 and 6 and an offset of the photo's
// centre from the view's centre. Zooming keeps the point under the pointer (relative
// to the view's centre) where it is; near 1 the view snaps back to fit.

export interface ZoomView {
  scale: number;
  x: number;
  y: number;
}

export interface Point {
  x: number;
  y: number;
}

export const kFitted: ZoomView = { scale: 1, x: 0, y: 0 };
export const kMinScale = 1;
export const kMaxScale = 6;
export const kKeyStep = 1.2;
export const kButtonStep = 1.35;
export const kDoubleClickScale = 2.85;
const kSnapScale = 1.001;
const kWheelRate = 0.00145;

// The view zoomed by `factor` around `around`.
export function zoomBy(view: ZoomView, factor: number, around: Point = { x: 0, y: 0 }): ZoomView {
  const scale = Math.min(kMaxScale, Math.max(kMinScale, view.scale * factor));
  if (scale <= kSnapScale) return kFitted;
  const ratio = scale / view.scale;
  return { scale, x: around.x - (around.x - view.x) * ratio, y: around.y - (around.y - view.y) * ratio };
}

export function wheelFactor(deltaY: number): number {
  return Math.exp(-deltaY * kWheelRate);
}

// A double-click zooms in on the point, or back to fit when already zoomed.
export function doubleClickZoom(view: ZoomView, at: Point): ZoomView {
  return view.scale > 1.05 ? kFitted : zoomBy(view, kDoubleClickScale / view.scale, at);
}

export const canDrag = (view: ZoomView) => view.scale > 1.02;
export const canZoomOut = (view: ZoomView) => view.scale > 1.02;
export const canZoomIn = (view: ZoomView) => view.scale < 5.98;
export const isFitted = (view: ZoomView) => view.scale <= kSnapScale && view.x === 0 && view.y === 0;
