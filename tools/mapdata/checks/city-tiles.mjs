// City tiles: Mapbox Vector Tiles v2, extent 4096, one layer "cities" of points; each
// level holds exactly the cities up to its LABELRANK limit (each in its own tile,
// repeats at tile edges aside) and no tile is empty.
import fs from 'node:fs';
import path from 'node:path';
import { VectorTile } from '@mapbox/vector-tile';
import { PbfReader } from 'pbf';
import { filesBelow } from './findings.mjs';
import { kCityLayer, kMaxLevel, kTileRankLimits, kVectorExtent } from '../lib/layout.mjs';
import { publicPath } from '../lib/paths.mjs';

export function checkCityTiles(findings, context) {
  const root = publicPath('cityTiles');
  const perLevel = new Array(kMaxLevel + 1).fill(0);
  // "z/x/y" -> number of cities whose position lies inside the tile itself.
  const homeFeatures = new Map();
  let bytes = 0;
  for (const file of filesBelow(root)) {
    const m = /^(\d+)\/(\d+)\/(\d+)\.pbf$/.exec(file);
    const [z, x, y] = m ? m.slice(1).map(Number) : [];
    if (!findings.expect(m && z <= kMaxLevel && x < 2 ** z && y < 2 ** z, `unexpected file cities-tiles/${file}`)) continue;
    perLevel[z]++;
    const data = fs.readFileSync(path.join(root, file));
    bytes += data.length;
    let tile;
    try {
      tile = new VectorTile(new PbfReader(data));
    } catch (error) {
      findings.expect(false, `cities-tiles/${file} does not decode: ${error.message}`);
      continue;
    }
    const names = Object.keys(tile.layers);
    const layer = tile.layers[kCityLayer];
    findings.expect(names.length === 1 && layer, () => `cities-tiles/${file} has the layers ${names.join(', ')}`);
    if (!layer) continue;
    findings.expect(layer.version === 2 && layer.extent === kVectorExtent, () => `cities-tiles/${file} is version ${layer.version}, extent ${layer.extent}`);
    findings.expect(layer.length > 0, () => `cities-tiles/${file} holds no city`);
    let home = 0;
    for (let i = 0; i < layer.length; i++) {
      const feature = layer.feature(i);
      const rank = feature.properties.LABELRANK;
      findings.expect(feature.type === 1, () => `cities-tiles/${file} holds a feature of type ${feature.type}`);
      findings.expect(rank <= kTileRankLimits[z], () => `cities-tiles/${file} holds ${feature.properties.NAME} of LABELRANK ${rank}`);
      findings.expect(typeof feature.properties.NAME === 'string' && Number.isInteger(feature.properties.POP_MAX), () => `cities-tiles/${file} holds a city without NAME or POP_MAX`);
      const [point] = feature.loadGeometry()[0];
      if (point.x >= 0 && point.x < kVectorExtent && point.y >= 0 && point.y < kVectorExtent) home++;
    }
    homeFeatures.set(`${z}/${x}/${y}`, home);
  }

  for (let z = 0; z <= kMaxLevel; z++) {
    const expected = new Map();
    for (const city of context.cities ?? []) {
      if (city.properties.LABELRANK > kTileRankLimits[z]) continue;
      const key = tileOf(city.geometry.coordinates, z);
      expected.set(key, (expected.get(key) ?? 0) + 1);
    }
    for (const [key, count] of expected) {
      findings.expect(homeFeatures.get(key) === count, () => `tile ${key} holds ${homeFeatures.get(key) ?? 'no tile'} of its ${count} cities`);
    }
  }
  return { tiles: perLevel.join('+'), bytes };
}

// The tile of a level that holds a position, as "z/x/y" (Web Mercator tiling). The
// position is first snapped to the tile grid of 4096 units, as the tiles store it,
// so a city a hair from an edge is counted in the tile that shows it inside.
function tileOf([lon, lat], z) {
  const n = 2 ** z;
  const sin = Math.sin((lat * Math.PI) / 180);
  const snap = (v) => Math.round(v * kVectorExtent) / kVectorExtent;
  const fx = snap(((lon + 180) / 360) * n);
  const fy = snap((0.5 - Math.log((1 + sin) / (1 - sin)) / (4 * Math.PI)) * n);
  const clamp = (v) => Math.min(n - 1, Math.max(0, Math.floor(v)));
  return `${z}/${clamp(fx)}/${clamp(fy)}`;
}
