// The city list: Point features with the label fields in their fixed order, ranked
// in the LABELRANK bands and ordered by rank.
import fs from 'node:fs';
import { decimals, readJson } from './findings.mjs';
import { kCityFields, kLabelRankCounts, kMaxLabelRank } from '../lib/layout.mjs';
import { publicPath } from '../lib/paths.mjs';

const kOrder = kCityFields.join(',');

export function checkCities(findings, context) {
  const file = publicPath('cities');
  const collection = readJson(file);
  findings.expect(collection.type === 'FeatureCollection', 'cities are no FeatureCollection');
  const cities = collection.features;
  const perRank = new Array(kMaxLabelRank + 1).fill(0);
  let previousRank = -Infinity;
  for (const [i, f] of cities.entries()) {
    const p = f.properties ?? {};
    const label = `city ${i} (${p.NAME})`;
    findings.expect(Object.keys(p).join(',') === kOrder, () => `${label} has the properties ${Object.keys(p).join(', ')}`);
    const [lon, lat] = f.geometry?.coordinates ?? [];
    findings.expect(f.geometry?.type === 'Point' && Math.abs(lon) <= 180 && Math.abs(lat) <= 90, () => `${label} is no point on Earth`);
    findings.expect(decimals(lon) <= 6 && decimals(lat) <= 6, () => `${label} has more than six decimals`);
    findings.expect(Number.isInteger(p.SCALERANK) && p.SCALERANK >= 0 && p.SCALERANK <= 10, () => `${label} has SCALERANK ${p.SCALERANK}`);
    if (findings.expect(Number.isInteger(p.LABELRANK) && p.LABELRANK >= 0 && p.LABELRANK <= kMaxLabelRank, () => `${label} has LABELRANK ${p.LABELRANK}`)) {
      perRank[p.LABELRANK]++;
    }
    findings.expect(p.LABELRANK >= previousRank, () => `${label} with LABELRANK ${p.LABELRANK} follows rank ${previousRank}`);
    previousRank = p.LABELRANK;
    findings.expect(typeof p.NAME === 'string' && p.NAME.trim() !== '', () => `${label} has no NAME`);
    findings.expect(context.tableCodes?.has(p.ADM0_A3), () => `${label} has the code ${p.ADM0_A3}, which the table lacks`);
    findings.expect(Number.isInteger(p.POP_MAX) && (p.POP_MAX === -99 || p.POP_MAX >= 0), () => `${label} has POP_MAX ${p.POP_MAX}`);
    for (const field of kCityFields.slice(5)) {
      const name = p[field];
      findings.expect(name === null || (typeof name === 'string' && name.trim() !== ''), () => `${label} has ${field} ${JSON.stringify(name)}`);
    }
  }
  findings.expect(perRank.join() === kLabelRankCounts.join(), () => `LABELRANK counts ${perRank.join(' ')}, not ${kLabelRankCounts.join(' ')}`);
  const named = (field) => cities.filter((f) => f.properties[field] !== null).length;
  for (const field of kCityFields.slice(5)) {
    findings.expect(named(field) > cities.length / 10, () => `only ${named(field)} cities have ${field}`);
  }
  context.cities = cities;
  return { cities: cities.length, bytes: fs.statSync(file).size };
}
