// First-level regions: polygons with one property, ADM0_A3, a code of the table.
import fs from 'node:fs';
import { decimals, readJson } from './findings.mjs';
import { publicPath } from '../lib/paths.mjs';
import { windsAsExpected } from '../lib/winding.mjs';

export function checkRegions(findings, context) {
  const file = publicPath('regions');
  const collection = readJson(file);
  findings.expect(collection.type === 'FeatureCollection', 'regions are no FeatureCollection');
  const codes = new Set();
  for (const [i, f] of collection.features.entries()) {
    const keys = Object.keys(f.properties ?? {});
    findings.expect(keys.length === 1 && keys[0] === 'ADM0_A3', () => `region ${i} has the properties ${keys.join(', ')}`);
    const code = f.properties?.ADM0_A3;
    codes.add(code);
    findings.expect(context.tableCodes?.has(code), () => `region ${i} has the code ${code}, which the table lacks`);
    const type = f.geometry?.type;
    if (!findings.expect(type === 'Polygon' || type === 'MultiPolygon', () => `region ${i} is a ${type}`)) continue;
    const polygons = type === 'Polygon' ? [f.geometry.coordinates] : f.geometry.coordinates;
    for (const polygon of polygons) {
      polygon.forEach((ring, r) => findings.expect(windsAsExpected(ring, r === 0), () => `region ${i} (${code}) has ${r ? 'a hole' : 'an outer ring'} running the wrong way`));
    }
    for (const ring of polygons.flat()) {
      const first = ring[0];
      const last = ring[ring.length - 1];
      findings.expect(ring.length >= 4 && first[0] === last[0] && first[1] === last[1], () => `region ${i} (${code}) has an open or short ring`);
      for (const [lon, lat] of ring) {
        findings.expect(Math.abs(lon) <= 180 && Math.abs(lat) <= 90, () => `region ${i} (${code}) has a point at ${lon}, ${lat}`);
        findings.expect(decimals(lon) <= 6 && decimals(lat) <= 6, () => `region ${i} (${code}) has more than six decimals`);
      }
    }
  }
  findings.expect(collection.features.length > 4000 && codes.size > 240, () => `regions: ${collection.features.length} of ${codes.size} countries`);
  return { regions: collection.features.length, countries: codes.size, bytes: fs.statSync(file).size };
}
