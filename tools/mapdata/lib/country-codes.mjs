// Three-letter country codes as the map data uses them: ISO 3166-1 alpha-3, except a
// few territories that the first-level region data codes its own way. Every data set
// (regions, cities, the name table) goes through here so their codes agree.
import fs from 'node:fs';
import { sources } from './paths.mjs';

// ISO alpha-3 codes that the region data replaces with codes of its own.
const kRegionDataCodes = { PSE: 'PSX', SSD: 'SDS', ESH: 'SAH', ALA: 'ALD' };

// Kosovo has no ISO code; GeoNames uses the user-assigned "XK".
const kUserAssigned = { XK: 'KOS' };

export function loadIsoCountries() {
  return JSON.parse(fs.readFileSync(sources.isoCountries, 'utf8'))['3166-1'];
}

export function mapCode(alpha3) {
  return kRegionDataCodes[alpha3] ?? alpha3;
}

export function countryCodes() {
  const iso = loadIsoCountries();
  const byAlpha2 = new Map(iso.map((c) => [c.alpha_2, mapCode(c.alpha_3)]));
  for (const [a2, code] of Object.entries(kUserAssigned)) byAlpha2.set(a2, code);
  const byNumeric = new Map(iso.map((c) => [c.numeric, mapCode(c.alpha_3)]));
  return {
    iso,
    fromAlpha2: (a2) => byAlpha2.get(a2.toUpperCase()),
    fromNumeric: (num) => byNumeric.get(num),
  };
}

// Lookup key of a country name: trimmed, lower-cased, runs of blanks as one.
export function normaliseName(name) {
  return name.trim().toLowerCase().replace(/\s+/gu, ' ');
}
