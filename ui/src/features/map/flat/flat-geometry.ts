// The flat map's geometry in projected units: the view transform and its limits, the
// framing of pins, the part of the world in view, the pins drawn (culled, capped and
// fanned out when they crowd), and the city labels that fit.

import { pinId, type PlacePin } from "@/lib/place-pins";
import type { City, CityProps } from "@/lib/map/cities";
import { kPinColours } from "@/lib/map/pin-colours";
import { BoxGrid, type ScreenBox } from "./box-grid";

export interface ViewTransform {
  k: number;
  x: number;
  y: number;
}

export const kFlat = {
  regionK: 2.35,
  regionFetchK: 1.85,
  cityLabelLimit: 44,
  pinLimit: 600,
  fitPadding: 18,
  pinFitMargin: 36,
  clampSlack: 80,
  minK: 0.06,
  maxK: 14,
} as const;


export type Project = (lonLat: [number, number]) => [number, number] | null;
export type Invert = (point: [number, number]) => [number, number] | null;

const clamp = (value: number, low: number, high: number) => Math.min(high, Math.max(low, value));

export const clampK = (k: number) => clamp(k, kFlat.minK, kFlat.maxK);

// k within its limits, and the map kept over the view: zoomed in, its edges may not
// come inside the view; zoomed out, it may not leave it; both with some slack.
export function clampTransform(t: ViewTransform, width: number, height: number): ViewTransform {
  const k = clampK(t.k);
  const [xLow, xHigh] = k >= 1 ? [width - k * width, 0] : [0, width - k * width];
  const [yLow, yHigh] = k >= 1 ? [height - k * height, 0] : [0, height - k * height];
  return {
    k,
    x: clamp(t.x, xLow - kFlat.clampSlack, xHigh + kFlat.clampSlack),
    y: clamp(t.y, yLow - kFlat.clampSlack, yHigh + kFlat.clampSlack),
  };
}

export const kIdentity: ViewTransform = { k: 1, x: 0, y: 0 };

// Pixels of the view that controls drawn over the map cover: at its top (the
// explorer's search and buttons) and along its right edge (the zoom buttons). Pins are
// framed in the rest, where they can be seen and clicked.
export interface ViewInsets {
  top: number;
  right: number;
}

export const kNoInsets: ViewInsets = { top: 0, right: 0 };

// The transform that frames projected pin positions in the free part of the view with
// a margin of 36 pixels, from its top left corner; `centred` puts them in its middle.
export function pinFit(points: [number, number][], width: number, height: number, insets: ViewInsets = kNoInsets, centred = false): ViewTransform {
  if (points.length === 0) return kIdentity;
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (const [x, y] of points) {
    left = Math.min(left, x);
    right = Math.max(right, x);
    top = Math.min(top, y);
    bottom = Math.max(bottom, y);
  }
  const boxWidth = Math.max(14, right - left);
  const boxHeight = Math.max(14, bottom - top);
  const margin = kFlat.pinFitMargin;
  const freeWidth = Math.max(1, width - insets.right - 2 * margin);
  const freeHeight = Math.max(1, height - insets.top - 2 * margin);
  const k = clamp(Math.min(freeWidth / boxWidth, freeHeight / boxHeight), 0.72, 14);
  if (!centred) return { k, x: margin - k * left, y: insets.top + margin - k * top };
  return {
    k,
    x: margin + (freeWidth - k * (right - left)) / 2 - k * left,
    y: insets.top + margin + (freeHeight - k * (bottom - top)) / 2 - k * top,
  };
}

// The transform that puts a projected point in the middle of the free part of the
// view, zoomed in to at least 2.8 and at most 8.
export function centreOn(point: [number, number], currentK: number, width: number, height: number, insets: ViewInsets = kNoInsets): ViewTransform {
  const k = Math.min(8, Math.max(2.8, currentK));
  return { k, x: (width - insets.right) / 2 - k * point[0], y: (height + insets.top) / 2 - k * point[1] };
}

// Zooming by a factor about a view point: the map point under it stays under it.
export function zoomAbout(t: ViewTransform, factor: number, px: number, py: number): ViewTransform {
  const k = clampK(t.k * factor);
  const ratio = k / t.k;
  return { k, x: px - (px - t.x) * ratio, y: py - (py - t.y) * ratio };
}

// The zoom factor of one wheel event; deltaMode 1 reports lines, anything else pixels.
export function wheelFactor(deltaY: number, deltaMode: number): number {
  return Math.exp(-deltaY * (deltaMode === 1 ? 0.07 : 0.0022));
}

export const easeOutCubic = (t: number) => 1 - (1 - t) ** 3;

export function interpolateTransform(from: ViewTransform, to: ViewTransform, t: number): ViewTransform {
  return { k: from.k + (to.k - from.k) * t, x: from.x + (to.x - from.x) * t, y: from.y + (to.y - from.y) * t };
}

export interface GeoBox {
  west: number;
  south: number;
  east: number;
  north: number;
}

const kBoxWidening = 1.1;
const kEdgeSamples = 8;

// Where the map's central meridian lies: its longitude (0 unless the projection is
// turned to centre a country across the antimeridian) and where it is drawn.
export interface CentralMeridian {
  lon: number;
  x: number;
}

// The longitudes and latitudes in view, widened by 1.1 degrees, or null when every pin
// counts as visible (nothing in view inverts, or the view spans the whole world). The
// view's edges are sampled, not only its corners, and points off the map count at the
// map's edge: the inversion wraps a point beyond the map's edge round to the other
// side of the world, which the side of the central meridian it lies on tells apart;
// a point past a pole gives only its latitude.
// Longitudes run from the central one minus 180 to it plus 180, so a box may reach
// past ±180.
export function visibleBox(invert: Invert, centre: CentralMeridian, t: ViewTransform, width: number, height: number): GeoBox | null {
  let west = Infinity;
  let east = -Infinity;
  let south = Infinity;
  let north = -Infinity;
  const take = (px: number, py: number) => {
    const ux = (px - t.x) / t.k;
    const at = invert([ux, (py - t.y) / t.k]);
    if (!at || !Number.isFinite(at[0]) || !Number.isFinite(at[1])) return;
    const lat = clamp(at[1], -85, 85);
    south = Math.min(south, lat);
    north = Math.max(north, lat);
    // Beyond a pole the inversion's longitude means nothing.
    if (Math.abs(at[1]) >= 90 - 1e-9) return;
    let offset = ((((at[0] - centre.lon) % 360) + 540) % 360) - 180;
    if (ux < centre.x && offset > 0) offset -= 360;
    else if (ux > centre.x && offset < 0) offset += 360;
    const lon = centre.lon + clamp(offset, -180, 180);
    west = Math.min(west, lon);
    east = Math.max(east, lon);
  };
  for (let i = 0; i <= kEdgeSamples; i += 1) {
    const fx = (width * i) / kEdgeSamples;
    const fy = (height * i) / kEdgeSamples;
    take(fx, 0);
    take(fx, height);
    take(0, fy);
    take(width, fy);
  }
  if (west === Infinity || east - west > 350) return null;
  return {
    west: west - kBoxWidening,
    east: east + kBoxWidening,
    south: Math.max(-85, south - kBoxWidening),
    north: Math.min(85, north + kBoxWidening),
  };
}

// Whether a position lies in the box; a longitude counts once more and once less a
// full turn, for a box that reaches past ±180.
export function inBox(box: GeoBox | null, lon: number, lat: number): boolean {
  if (box === null) return true;
  if (lat < box.south || lat > box.north) return false;
  return [lon, lon - 360, lon + 360].some((l) => l >= box.west && l <= box.east);
}

export interface ShownPin {
  // The pin, or for a crowd shown as one, its pin with the most items.
  pin: PlacePin;
  // The pins it stands for: the pin alone, or the whole crowd shown as one.
  members: PlacePin[];
  id: string;
  // Where it is drawn, in projected units (moved aside when it would cover another).
  x: number;
  y: number;
  colour: string;
  // Pins in its crowd (pins whose places lie closer than kPinSpacing on screen,
  // joined transitively); 1 when nothing crowds it.
  group: number;
  // How far it is drawn from its place, in pixels on screen.
  shift: number;
}

// Pins are drawn at least this many pixels apart on screen, centre to centre: a pin's
// disc and symbol fit in a circle about this wide, so no pin covers another and every
// point of a drawn pin opens that pin.
export const kPinSpacing = 26;
// The farthest a pin is drawn from its place, in pixels on screen: where a crowd is
// too dense to keep its pins apart within it (the whole world's pins at once), pins
// overlap, the later over the earlier, rather than stand for places they are not at.
export const kMaxPinShift = 40;

// Pins closer than the threshold to one another, joined transitively; each group
// lists its members in their order, groups in the order of their first member.
export function closeGroups(points: { x: number; y: number }[], threshold: number): number[][] {
  const parent = points.map((_, i) => i);
  const root = (i: number): number => {
    while (parent[i] !== i) {
      parent[i] = parent[parent[i]];
      i = parent[i];
    }
    return i;
  };
  const limit = threshold * threshold;
  for (let i = 0; i < points.length; i += 1) {
    for (let j = i + 1; j < points.length; j += 1) {
      const dx = points[i].x - points[j].x;
      const dy = points[i].y - points[j].y;
      if (dx * dx + dy * dy < limit) {
        const a = root(i);
        const b = root(j);
        if (a !== b) parent[Math.max(a, b)] = Math.min(a, b);
      }
    }
  }
  const groups = new Map<number, number[]>();
  points.forEach((_, i) => {
    const r = root(i);
    const group = groups.get(r);
    if (group) group.push(i);
    else groups.set(r, [i]);
  });
  return [...groups.values()];
}

const kSpreadPasses = 60;
// Passes in which every point is first pulled a little back towards its own position:
// a crowd then packs round its places instead of stretching out along a line.
const kPullPasses = 30;
const kPull = 0.15;
const kSpreadTolerance = 0.01;
// Directions for points on the very same spot, turned by the golden angle so that no
// two of them leave the spot the same way.
const kGoldenAngle = Math.PI * (3 - Math.sqrt(5));

// Moves points that are closer than `spacing` apart until none is, each kept as near
// its own position as the crowd allows and never farther from it than `maxShift`: in a
// crowd too dense for that, pins overlap rather than leave their places. Pairs too
// close are pushed apart along the line between them, each by half of what they lack;
// at first every point is also pulled back towards its position, so a crowd packs
// round its places. Deterministic: the same points give the same layout.
export function spreadApart(points: { x: number; y: number }[], spacing: number, maxShift: number): void {
  const n = points.length;
  const x = Float64Array.from(points, (p, i) => p.x + Math.cos(kGoldenAngle * i) * 1e-3);
  const y = Float64Array.from(points, (p, i) => p.y + Math.sin(kGoldenAngle * i) * 1e-3);
  const ownX = Float64Array.from(points, (p) => p.x);
  const ownY = Float64Array.from(points, (p) => p.y);
  const cellKey = (cx: number, cy: number) => (cx + 0x8000) * 0x10000 + (cy + 0x8000);
  const cells = new Map<number, number[]>();
  const enough = (spacing - kSpreadTolerance) ** 2;
  for (let pass = 0; pass < kSpreadPasses; pass += 1) {
    if (pass < kPullPasses) {
      for (let i = 0; i < n; i += 1) {
        x[i] += (ownX[i] - x[i]) * kPull;
        y[i] += (ownY[i] - y[i]) * kPull;
      }
    }
    cells.clear();
    for (let i = 0; i < n; i += 1) {
      const key = cellKey(Math.floor(x[i] / spacing), Math.floor(y[i] / spacing));
      const members = cells.get(key);
      if (members) members.push(i);
      else cells.set(key, [i]);
    }
    let moved = false;
    for (let i = 0; i < n; i += 1) {
      const cx = Math.floor(x[i] / spacing);
      const cy = Math.floor(y[i] / spacing);
      for (let gx = cx - 1; gx <= cx + 1; gx += 1) {
        for (let gy = cy - 1; gy <= cy + 1; gy += 1) {
          // Indexed, without an empty list for an empty cell: the first layout runs before
          // the code is optimised, where each saved step counts.
          const members = cells.get(cellKey(gx, gy));
          if (members === undefined) continue;
          for (let m = 0; m < members.length; m += 1) {
            const j = members[m];
            if (j <= i) continue;
            const dx = x[j] - x[i];
            const dy = y[j] - y[i];
            // A hair short is apart enough: chasing it would only shake the crowd.
            const squared = dx * dx + dy * dy;
            if (squared >= enough) continue;
            const distance = Math.sqrt(squared);
            const angle = kGoldenAngle * (i + j);
            const ux = distance < 1e-9 ? Math.cos(angle) : dx / distance;
            const uy = distance < 1e-9 ? Math.sin(angle) : dy / distance;
            const push = (spacing - distance) / 2 + kSpreadTolerance;
            x[i] -= ux * push;
            y[i] -= uy * push;
            x[j] += ux * push;
            y[j] += uy * push;
            moved = true;
          }
        }
      }
    }
    // Never farther than maxShift from its own position.
    for (let i = 0; i < n; i += 1) {
      const shift = Math.hypot(x[i] - ownX[i], y[i] - ownY[i]);
      if (shift > maxShift) {
        x[i] = ownX[i] + ((x[i] - ownX[i]) * maxShift) / shift;
        y[i] = ownY[i] + ((y[i] - ownY[i]) * maxShift) / shift;
      }
    }
    if (!moved) break;
  }
  points.forEach((p, i) => {
    // A point left within a hundredth of a pixel of its position never had to move.
    const stayed = Math.hypot(x[i] - ownX[i], y[i] - ownY[i]) < kSpreadTolerance;
    p.x = stayed ? ownX[i] : x[i];
    p.y = stayed ? ownY[i] : y[i];
  });
}

export interface ProjectedPin {
  pin: PlacePin;
  x: number;
  y: number;
}

// The id of a crowd shown as one: kClusterIdPrefix and the id of its pin with the most
// items. A click on it zooms in on the crowd rather than opening a place.
export const kClusterIdPrefix = "cluster:";

// The country at a point of the map in projected units, or null for the sea (or a point
// off the map).
export type LandAt = (x: number, y: number) => string | null;

// Whether a crowd's pins, moved apart, each still stand in their own place's country: a
// pin drawn off the coast of Portugal, or over Spain, stands for no place of Portugal.
// A place the map puts in no country (at sea, or on a coast the outline misses) holds
// its pin to nothing but its distance.
function staysOnLand(crowd: number[], placed: ProjectedPin[], drawn: { x: number; y: number }[], places: { x: number; y: number }[], k: number, landAt: LandAt): boolean {
  return crowd.every((index) => {
    if (Math.hypot(drawn[index].x - places[index].x, drawn[index].y - places[index].y) < kSpreadTolerance) return true;
    const own = landAt(placed[index].x, placed[index].y);
    return own === null || landAt(drawn[index].x / k, drawn[index].y / k) === own;
  });
}

// The pins that project, with their positions; done once per projection, not per view.
export function projectPins(pins: PlacePin[], project: Project): ProjectedPin[] {
  const projected: ProjectedPin[] = [];
  for (const pin of pins) {
    const at = project([pin.lon, pin.lat]);
    if (at && Number.isFinite(at[0]) && Number.isFinite(at[1])) projected.push({ pin, x: at[0], y: at[1] });
  }
  return projected;
}

// The pins drawn for a committed view: those in view, at most the 600 with the most
// items, and pins that would cover one another moved apart just enough that none
// does (within kMaxPinShift of their places), so a pin is drawn by its place and a
// click on it opens that place. With `landAt`, a crowd that cannot be moved apart with
// every pin in its own place's country is shown as one, at its pin with the most items
// (the first of equals). Pins are listed crowd by crowd, in the order of each
// crowd's first pin; their colours follow that order.
export function shownPins(projected: ProjectedPin[], box: GeoBox | null, k: number, landAt?: LandAt): ShownPin[] {
  let placed = box === null ? projected : projected.filter((p) => inBox(box, p.pin.lon, p.pin.lat));
  if (placed.length > kFlat.pinLimit) {
    placed = placed
      .map((p, order) => ({ p, order }))
      .sort((a, b) => b.p.pin.count - a.p.pin.count || a.order - b.order)
      .slice(0, kFlat.pinLimit)
      .sort((a, b) => a.order - b.order)
      .map(({ p }) => p);
  }
  // On screen, where the spacing is measured.
  const places = placed.map((p) => ({ x: p.x * k, y: p.y * k }));
  const drawn = places.map((p) => ({ ...p }));
  spreadApart(drawn, kPinSpacing, kMaxPinShift);
  const shown: ShownPin[] = [];
  for (const crowd of closeGroups(places, kPinSpacing)) {
    if (crowd.length > 1 && landAt && !staysOnLand(crowd, placed, drawn, places, k, landAt)) {
      const biggest = crowd.reduce((best, index) => (placed[index].pin.count > placed[best].pin.count ? index : best), crowd[0]);
      const { pin, x, y } = placed[biggest];
      shown.push({
        pin,
        members: crowd.map((index) => placed[index].pin),
        id: `${kClusterIdPrefix}${pinId(pin)}`,
        x,
        y,
        colour: kPinColours[shown.length % kPinColours.length],
        group: crowd.length,
        shift: 0,
      });
      continue;
    }
    for (const index of crowd) {
      const { pin } = placed[index];
      const at = drawn[index];
      shown.push({
        pin,
        members: [pin],
        id: pinId(pin),
        x: at.x / k,
        y: at.y / k,
        colour: kPinColours[shown.length % kPinColours.length],
        group: crowd.length,
        shift: Math.hypot(at.x - places[index].x, at.y - places[index].y),
      });
    }
  }
  return shown;
}

// How prominent a city must be to be labelled at a zoom.
export function rankLimit(k: number): number {
  if (k < 2.2) return 2;
  if (k < 3.4) return 4;
  if (k < 4) return 6;
  return 8;
}

export type LabelAnchor = "middle" | "start" | "end";

export interface CityLabel {
  x: number;
  y: number;
  text: string;
  iso: string;
  // Where the text stands to its city: centred on it, or beginning or ending beside it
  // (a city by the view's edge), kLabelGap pixels off.
  anchor: LabelAnchor;
}

// Pixels between a city and a name that begins or ends beside it.
export const kLabelGap = 5;

// A box on screen, in pixels.
// The box a label's text takes on screen at 10 pixels, with its outline: at most about
// 6.6 pixels a letter in the bold system font, 10 for a CJK character, placed by its
// anchor with the baseline at its point.
function labelBox(text: string, x: number, y: number, anchor: LabelAnchor): ScreenBox {
  let width = 4;
  for (const character of text) width += character.codePointAt(0)! >= 0x2e80 ? 10 : 6.6;
  const left = anchor === "middle" ? x - width / 2 : anchor === "start" ? x + kLabelGap : x - kLabelGap - width;
  return { left, top: y - 10, right: left + width, bottom: y + 3 };
}

// The box a pin takes on screen: its disc about its point, its symbol above.
const pinBox = (x: number, y: number): ScreenBox => ({ left: x - 11, top: y - 18, right: x + 11, bottom: y + 11 });

const kAnchors: LabelAnchor[] = ["middle", "start", "end"];

export interface LabelView {
  transform: ViewTransform;
  width: number;
  height: number;
  insets: ViewInsets;
}

// The city names drawn: most prominent first, at most 44, only cities in view (of the
// focused country when there is one), each whole inside the part of the view the
// controls leave free, covering no other name and no pin. A name is centred on its
// city, or, where that does not fit (by the view's edge), begins or ends beside it.
export function cityLabels(
  cities: City[],
  options: { box: GeoBox | null; focusCode: string | null; view: LabelView; project: Project; pins: { x: number; y: number }[]; nameOf: (props: CityProps) => string },
): CityLabel[] {
  if (options.box === null) return [];
  const { transform: t, width, height, insets } = options.view;
  const onScreen = (x: number, y: number) => [x * t.k + t.x, y * t.k + t.y] as const;
  const limit = rankLimit(t.k);
  const taken = new BoxGrid(options.pins.map((p) => pinBox(...onScreen(p.x, p.y))));
  const labels: CityLabel[] = [];
  for (const city of cities) {
    if (labels.length >= kFlat.cityLabelLimit || city.rank > limit) break;
    if (!inBox(options.box, city.lon, city.lat)) continue;
    if (options.focusCode !== null && city.iso !== options.focusCode) continue;
    const at = options.project([city.lon, city.lat]);
    if (!at || !Number.isFinite(at[0]) || !Number.isFinite(at[1])) continue;
    const text = options.nameOf(city.props);
    if (text === "") continue;
    const [sx, sy] = onScreen(at[0], at[1]);
    const fits = (box: ScreenBox) =>
      box.left >= 0 && box.right <= width - insets.right && box.top >= insets.top && box.bottom <= height && !taken.overlapsAny(box);
    const anchor = kAnchors.find((a) => fits(labelBox(text, sx, sy, a)));
    if (anchor === undefined) continue;
    taken.add(labelBox(text, sx, sy, anchor));
    labels.push({ x: at[0], y: at[1], text, iso: city.iso, anchor });
  }
  return labels;
}

export interface CountryPaint {
  fill: string;
  stroke: string;
  strokeWidth: number;
}

// A country's fill and outline: highlighted, coloured by coverage, or plain.
export function countryPaint(highlighted: boolean, coverage: number, maxCoverage: number): CountryPaint {
  if (highlighted) return { fill: "rgba(250,230,214,0.94)", stroke: "rgba(61,50,42,0.38)", strokeWidth: 1.2 };
  if (coverage > 0 && maxCoverage > 0) {
    const alpha = Math.min(0.42, 0.06 + (coverage / maxCoverage) * 0.36);
    // eslint-disable-next-line no-restricted-syntax -- a colour, not a text
    return { fill: `rgba(255,124,94,${alpha.toFixed(3)})`, stroke: "rgba(55,72,88,0.28)", strokeWidth: 0.65 };
  }
  return { fill: "rgba(245,236,228,0.93)", stroke: "rgba(55,72,88,0.28)", strokeWidth: 0.65 };
}

export function heatRadius(count: number, k: number): number {
  return Math.min(38, 10 + Math.sqrt(count) * 5) / k;
}
