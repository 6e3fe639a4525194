// First-level administrative regions from the states_provinces layer of QGIS's world
// map (Natural Earth admin-1), reduced to the country code of each region.
import fs from 'node:fs';
import path from 'node:path';
import { countryCodes } from './lib/country-codes.mjs';
import { featureCollectionText, writeText } from './lib/geojson.mjs';
import { publicPath, sources, workDir } from './lib/paths.mjs';
import { run } from './lib/run.mjs';
import { rewound } from './lib/winding.mjs';

// Degrees (about 2 km): under a pixel of the flat map at its largest zoom, and what
// brings the file from 9 MB to about 6 MB.
const kSimplifyTolerance = 0.02;

export function generateRegions() {
  const codes = countryCodes();
  fs.mkdirSync(workDir, { recursive: true });
  const raw = path.join(workDir, 'admin1.geojson');
  fs.rmSync(raw, { force: true });
  run('ogr2ogr', [
    '-f', 'GeoJSON', raw, sources.worldMap,
    '-sql', 'SELECT adm0_a3 AS ADM0_A3, geom FROM states_provinces',
    '-simplify', String(kSimplifyTolerance),
    '-lco', 'COORDINATE_PRECISION=6',
  ]);
  const features = [];
  for (const feature of JSON.parse(fs.readFileSync(raw, 'utf8')).features) {
    const geometry = singlePartAsPolygon(feature.geometry);
    if (!geometry) continue;
    features.push({ properties: { ADM0_A3: regionCode(feature.properties.ADM0_A3, codes) }, geometry });
  }
  const target = publicPath('regions');
  writeText(target, featureCollectionText(features));
  return { features: features.length, bytes: fs.statSync(target).size };
}

// Some releases of the layer carry two-letter codes ("UA") for a few countries.
function regionCode(code, codes) {
  const upper = String(code ?? '').trim().toUpperCase();
  if (upper.length === 3) return upper;
  const mapped = upper.length === 2 ? codes.fromAlpha2(upper) : undefined;
  if (!mapped) throw new Error(`region with an unknown country code ${JSON.stringify(code)}`);
  return mapped;
}

// Simplifying flips a few islands small enough to collapse, hence the rewinding.
function singlePartAsPolygon(geometry) {
  if (!geometry) return null;
  if (geometry.type === 'MultiPolygon') {
    const parts = geometry.coordinates.filter((p) => p.length && p[0].length >= 4).map(rewound);
    if (parts.length === 0) return null;
    if (parts.length === 1) return { type: 'Polygon', coordinates: parts[0] };
    return { type: 'MultiPolygon', coordinates: parts };
  }
  if (geometry.type === 'Polygon') return geometry.coordinates.length ? { type: 'Polygon', coordinates: rewound(geometry.coordinates) } : null;
  throw new Error(`region with a ${geometry.type} geometry`);
}
