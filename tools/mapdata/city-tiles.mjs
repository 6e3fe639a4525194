// City vector tiles: the city list cut into Mapbox Vector Tiles (version 2, extent
// 4096, one layer "cities") for levels 0 to 5, each level holding the cities up to
// its LABELRANK limit. Only tiles that hold a city are written.
import fs from 'node:fs';
import path from 'node:path';
import geojsonvt from 'geojson-vt';
import vtpbf from 'vt-pbf';
import { kCityLayer, kMaxLevel, kTileRankLimits, kVectorExtent } from './lib/layout.mjs';
import { publicPath } from './lib/paths.mjs';

// Tile units (of 4096) that a city is repeated into beside its tile, so labels near
// an edge are not cut where two tiles meet.
const kBuffer = 64;

export function generateCityTiles() {
  const cities = JSON.parse(fs.readFileSync(publicPath('cities'), 'utf8'));
  const root = publicPath('cityTiles');
  fs.rmSync(root, { recursive: true, force: true });
  const perLevel = [];
  let bytes = 0;
  for (let z = 0; z <= kMaxLevel; z++) {
    const features = cities.features.filter((f) => Number.isInteger(f.properties.LABELRANK) && f.properties.LABELRANK <= kTileRankLimits[z]);
    const index = geojsonvt(
      { type: 'FeatureCollection', features },
      { maxZoom: z, indexMaxZoom: z, indexMaxPoints: 0, extent: kVectorExtent, buffer: kBuffer, tolerance: 0 },
    );
    let tiles = 0;
    let placed = 0;
    for (const { z: tz, x, y } of index.tileCoords) {
      if (tz !== z) continue;
      const tile = index.getTile(z, x, y);
      if (!tile || tile.features.length === 0) continue;
      const data = vtpbf.fromGeojsonVt({ [kCityLayer]: tile }, { version: 2, extent: kVectorExtent });
      const file = path.join(root, String(z), String(x), `${y}.pbf`);
      fs.mkdirSync(path.dirname(file), { recursive: true });
      fs.writeFileSync(file, data);
      tiles++;
      placed += tile.features.length;
      bytes += data.length;
    }
    perLevel.push({ level: z, tiles, features: placed });
  }
  return { perLevel, bytes };
}
