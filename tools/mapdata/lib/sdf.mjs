// Signed-distance-field rendering of one glyph outline, in the form map renderers
// expect of glyph ranges: the em is 24 px, the bitmap has a 3 px border on every side,
// distances reach 8 px, and a byte of 192 marks the outline (inside brighter).

export const kEmPixels = 24;
export const kBorder = 3;
const kRadius = 8;
const kCutoff = 0.25;

// `commands` are an opentype.js path for a 24 px em (y pointing down); `ascender` is
// the font stack's ascender in pixels, which every glyph's `top` is measured from so
// that all scripts share one baseline. Returns the glyph record of a range file.
export function renderGlyph(commands, advance, ascender) {
  const segments = flatten(commands);
  if (segments.length === 0) return { width: 0, height: 0, left: 0, top: -ascender, advance, bitmap: null };

  let xMin = Infinity, xMax = -Infinity, yMin = Infinity, yMax = -Infinity;
  for (let i = 0; i < segments.length; i += 2) {
    xMin = Math.min(xMin, segments[i]);
    xMax = Math.max(xMax, segments[i]);
    yMin = Math.min(yMin, segments[i + 1]);
    yMax = Math.max(yMax, segments[i + 1]);
  }
  const left = Math.floor(xMin);
  const top = Math.ceil(yMax);
  const width = Math.max(1, Math.ceil(xMax) - left);
  const height = Math.max(1, top - Math.floor(yMin));
  const w = width + 2 * kBorder;
  const h = height + 2 * kBorder;
  const bitmap = new Uint8Array(w * h);
  const crossings = [];
  for (let row = 0; row < h; row++) {
    const y = top + kBorder - row - 0.5;
    rowCrossings(segments, y, crossings);
    for (let col = 0; col < w; col++) {
      const x = left - kBorder + col + 0.5;
      let winding = 0;
      for (const c of crossings) if (c.x < x) winding += c.dir;
      const distance = Math.sqrt(nearestSquared(segments, x, y)) * (winding !== 0 ? -1 : 1);
      const value = 255 - 255 * (distance / kRadius + kCutoff);
      bitmap[row * w + col] = Math.max(0, Math.min(255, Math.round(value)));
    }
  }
  return { width, height, left, top: top - ascender, advance, bitmap };
}

// The outline as a flat list of line segments x0,y0,x1,y1 (kept flat for speed) with
// y pointing up;
// curves become short chords (well under a tenth of a pixel from the curve).
function flatten(commands) {
  const out = [];
  let sx = 0, sy = 0, px = 0, py = 0;
  const line = (x, y) => {
    if (x !== px || y !== py) out.push(px, py, x, y);
    px = x;
    py = y;
  };
  const steps = (length) => Math.min(32, Math.max(2, Math.ceil(Math.sqrt(length) * 2)));
  for (const c of commands) {
    if (c.type === 'M') {
      if (px !== sx || py !== sy) line(sx, sy);
      sx = px = c.x;
      sy = py = -c.y;
    } else if (c.type === 'L') {
      line(c.x, -c.y);
    } else if (c.type === 'Q') {
      const [x0, y0, x1, y1, x2, y2] = [px, py, c.x1, -c.y1, c.x, -c.y];
      const n = steps(Math.hypot(x1 - x0, y1 - y0) + Math.hypot(x2 - x1, y2 - y1));
      for (let i = 1; i <= n; i++) {
        const t = i / n, u = 1 - t;
        line(u * u * x0 + 2 * u * t * x1 + t * t * x2, u * u * y0 + 2 * u * t * y1 + t * t * y2);
      }
    } else if (c.type === 'C') {
      const [x0, y0, x1, y1, x2, y2, x3, y3] = [px, py, c.x1, -c.y1, c.x2, -c.y2, c.x, -c.y];
      const n = steps(Math.hypot(x1 - x0, y1 - y0) + Math.hypot(x2 - x1, y2 - y1) + Math.hypot(x3 - x2, y3 - y2));
      for (let i = 1; i <= n; i++) {
        const t = i / n, u = 1 - t;
        line(
          u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3,
          u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3,
        );
      }
    } else if (c.type === 'Z') {
      line(sx, sy);
    }
  }
  if (px !== sx || py !== sy) line(sx, sy);
  return out.length ? new Float64Array(out) : [];
}

// Where the horizontal line at y crosses the outline, with +1 for an upward edge and
// -1 for a downward one (non-zero winding, as TrueType and CFF fill).
function rowCrossings(segments, y, crossings) {
  crossings.length = 0;
  for (let i = 0; i < segments.length; i += 4) {
    const x0 = segments[i], y0 = segments[i + 1], x1 = segments[i + 2], y1 = segments[i + 3];
    if ((y0 <= y && y1 > y) || (y1 <= y && y0 > y)) {
      crossings.push({ x: x0 + ((y - y0) / (y1 - y0)) * (x1 - x0), dir: y1 > y0 ? 1 : -1 });
    }
  }
}

function nearestSquared(segments, x, y) {
  let best = Infinity;
  for (let i = 0; i < segments.length; i += 4) {
    const x0 = segments[i], y0 = segments[i + 1];
    const dx = segments[i + 2] - x0, dy = segments[i + 3] - y0;
    const lengthSquared = dx * dx + dy * dy;
    let t = lengthSquared > 0 ? ((x - x0) * dx + (y - y0) * dy) / lengthSquared : 0;
    t = t < 0 ? 0 : t > 1 ? 1 : t;
    const ex = x0 + t * dx - x, ey = y0 + t * dy - y;
    const d = ex * ex + ey * ey;
    if (d < best) best = d;
  }
  return best;
}
