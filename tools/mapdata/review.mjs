// Review pictures of the committed data, for a person to look at (tools/mapdata/review):
//   imagery-level0.png   the level-0 imagery tile
//   outline-regions-cities-world.png, ...-europe.png   the world outline (filled),
//       first-level regions (thin lines) and cities (dots by LABELRANK, the rank-0
//       ones named), drawn in plate carrée from the files themselves.
//   glyphs-sample.png    lines of text set from the glyph ranges as a renderer would,
//       the outline taken at the distance field's edge value.
import fs from 'node:fs';
import path from 'node:path';
import { decodeGlyphRange } from './lib/glyph-pbf.mjs';
import { glyphRangeName } from './lib/layout.mjs';
import { publicPath, reviewDir, workDir } from './lib/paths.mjs';
import { run } from './lib/run.mjs';
import { kBorder } from './lib/sdf.mjs';

const kSampleLines = ['Sorvi: São Paulo, Zürich, Kraków', 'Москва · Αθήνα · תל אביב', 'パリ · ロンドン · Tbilisi თბილისი', 'मुंबई · กรุงเทพ · 0123456789'];

const kRankColours = ['#d7191c', '#fdae61', '#fdae61', '#abd9e9', '#abd9e9', '#2c7bb6', '#2c7bb6', '#5e3c99', '#5e3c99'];

const views = [
  { name: 'world', west: -180, east: 180, south: -90, north: 90, width: 1400 },
  { name: 'europe', west: -12, east: 42, south: 34, north: 62, width: 1000 },
];

fs.mkdirSync(reviewDir, { recursive: true });
fs.mkdirSync(workDir, { recursive: true });
run('vips', ['copy', path.join(publicPath('imagery'), '0', '0', '0.webp'), path.join(reviewDir, 'imagery-level0.png')]);

const outline = JSON.parse(fs.readFileSync(publicPath('outline'), 'utf8'));
const regions = JSON.parse(fs.readFileSync(publicPath('regions'), 'utf8')).features;
const cities = JSON.parse(fs.readFileSync(publicPath('cities'), 'utf8')).features;
const countries = outlinePolygons(outline);

for (const view of views) {
  const height = Math.round((view.width * (view.north - view.south)) / (view.east - view.west));
  const project = ([lon, lat]) =>
    `${(((lon - view.west) / (view.east - view.west)) * view.width).toFixed(1)} ${(((view.north - lat) / (view.north - view.south)) * height).toFixed(1)}`;
  const ringPath = (ring) => `M${unwrapped(ring).map(project).join('L')}Z`;
  const parts = [
    `<svg xmlns="http://www.w3.org/2000/svg" width="${view.width}" height="${height}">`,
    `<rect width="100%" height="100%" fill="#a9cbe6"/>`,
    `<path fill="#f3ece2" stroke="#37485a" stroke-width="0.7" d="${countries.map((rings) => rings.map(ringPath).join('')).join('')}"/>`,
    `<path fill="none" stroke="#9a8a7c" stroke-width="0.35" d="${regions
      .flatMap((f) => (f.geometry.type === 'Polygon' ? [f.geometry.coordinates] : f.geometry.coordinates))
      .map((rings) => rings.map(ringPath).join(''))
      .join('')}"/>`,
  ];
  const inView = (c) => c[0] >= view.west && c[0] <= view.east && c[1] >= view.south && c[1] <= view.north;
  for (const f of [...cities].reverse()) {
    if (!inView(f.geometry.coordinates)) continue;
    const [x, y] = project(f.geometry.coordinates).split(' ');
    const rank = f.properties.LABELRANK;
    parts.push(`<circle cx="${x}" cy="${y}" r="${rank <= 1 ? 2.2 : 1.3}" fill="${kRankColours[rank]}"/>`);
  }
  const named = cities.filter((f) => f.properties.LABELRANK <= (view.name === 'world' ? 0 : 1) && inView(f.geometry.coordinates));
  for (const f of named) {
    const [x, y] = project(f.geometry.coordinates).split(' ');
    parts.push(`<text x="${x}" y="${Number(y) - 4}" font-family="sans-serif" font-size="9" text-anchor="middle" fill="#222">${escapeXml(f.properties.NAME)}</text>`);
  }
  parts.push('</svg>');
  const svg = path.join(workDir, `review-${view.name}.svg`);
  fs.writeFileSync(svg, parts.join('\n'));
  run('vips', ['copy', svg, path.join(reviewDir, `outline-regions-cities-${view.name}.png[compression=9,palette]`)]);
}
writeGlyphSample(path.join(reviewDir, 'glyphs-sample.png'));
console.log(`review pictures in ${reviewDir}`);

// Sets each sample line glyph by glyph (advance by advance, no shaping) at 2x scale.
function writeGlyphSample(target) {
  const glyphs = new Map();
  const glyphOf = (cp) => {
    const block = Math.floor(cp / 256);
    if (!glyphs.has(block)) {
      const [stack] = decodeGlyphRange(fs.readFileSync(path.join(publicPath('glyphs'), `${glyphRangeName(block)}.pbf`)));
      glyphs.set(block, new Map(stack.glyphs.map((g) => [g.id, g])));
    }
    return glyphs.get(block).get(cp);
  };
  const lineHeight = 30;
  const width = 720;
  const height = lineHeight * kSampleLines.length + 10;
  const pixels = new Uint8Array(width * height).fill(255);
  kSampleLines.forEach((line, row) => {
    let penX = 8;
    const baseline = 8 + row * lineHeight + 24;
    for (const ch of line) {
      const g = glyphOf(ch.codePointAt(0));
      if (!g) continue;
      const w = g.width + 2 * kBorder;
      // top is measured from the ascender (26 px above the baseline).
      const originY = baseline - 26 - g.top - kBorder;
      const originX = penX + g.left - kBorder;
      for (let y = 0; g.bitmap && y < g.height + 2 * kBorder; y++) {
        for (let x = 0; x < w; x++) {
          const value = g.bitmap[y * w + x];
          const ink = Math.max(0, Math.min(1, (value - 176) / 32));
          const px = originX + x;
          const py = originY + y;
          if (px >= 0 && px < width && py >= 0 && py < height) pixels[py * width + px] = Math.min(pixels[py * width + px], Math.round(255 * (1 - ink)));
        }
      }
      penX += g.advance;
    }
  });
  const pgm = path.join(workDir, 'glyphs-sample.pgm');
  fs.writeFileSync(pgm, Buffer.concat([Buffer.from(`P5\n${width} ${height}\n255\n`), Buffer.from(pixels)]));
  run('vips', ['copy', pgm, `${target}[compression=9]`]);
}

// The outline's countries as lists of rings of [lon, lat], decoded from its arcs.
function outlinePolygons(topology) {
  const [sx, sy] = topology.transform.scale;
  const [tx, ty] = topology.transform.translate;
  const arcs = topology.arcs.map((arc) => {
    let x = 0;
    let y = 0;
    return arc.map(([dx, dy]) => [tx + (x += dx) * sx, ty + (y += dy) * sy]);
  });
  const ring = (indexes) => indexes.flatMap((i) => (i >= 0 ? arcs[i] : [...arcs[-i - 1]].reverse()));
  return topology.objects.countries.geometries.flatMap((g) =>
    (g.type === 'Polygon' ? [g.arcs] : g.arcs).map((polygon) => polygon.map(ring)),
  );
}

// The ring with longitudes made continuous where it steps across the 180th meridian,
// so a plane drawing does not streak across the whole map.
function unwrapped(ring) {
  let shift = 0;
  return ring.map(([lon, lat], i) => {
    if (i > 0) {
      const step = lon - ring[i - 1][0];
      if (step > 180) shift -= 360;
      else if (step < -180) shift += 360;
    }
    return [lon + shift, lat];
  });
}

function escapeXml(text) {
  return text.replace(/[<>&"]/g, (c) => ({ '<': '&lt;', '>': '&gt;', '&': '&amp;', '"': '&quot;' })[c]);
}
