// City names in the map's fourteen label languages, from two sources:
// - CLDR's exemplar cities, the cities that name a time zone, curated per language;
//   a zone is tied to a city of the list by its tz coordinates, country and name.
// - GeoNames' alternate names as the geonames library ships them, one gettext
//   catalogue per language keyed by GeoNames id.
// CLDR's own name for a language comes first when the zone's English name is the
// city's; a zone named only loosely like the city ("Andorra" for Andorra la Vella)
// gives way to GeoNames. A language neither source names stays null.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { distanceKm } from './geo.mjs';
import { readMoFile } from './mo-file.mjs';
import { sources } from './paths.mjs';

// Property name -> CLDR locale ("zh" is Simplified Chinese) and the gettext
// catalogues to try in order (GeoNames' "zh" mixes simplified and traditional forms,
// so the mainland catalogue goes first).
export const kNameFields = {
  NAME_DE: ['de', ['de']],
  NAME_ES: ['es', ['es']],
  NAME_FR: ['fr', ['fr']],
  NAME_PT: ['pt', ['pt']],
  NAME_RU: ['ru', ['ru']],
  NAME_ZH: ['zh', ['zh_CN', 'zh']],
  NAME_AR: ['ar', ['ar']],
  NAME_IT: ['it', ['it']],
  NAME_JA: ['ja', ['ja']],
  NAME_KO: ['ko', ['ko']],
  NAME_NL: ['nl', ['nl']],
  NAME_PL: ['pl', ['pl']],
  NAME_SV: ['sv', ['sv']],
  NAME_TR: ['tr', ['tr']],
};

const kMatchRadiusKm = 100;

// Returns Map(city -> {NAME_DE: text or null, ...}) for every city. `cities` are
// {id (GeoNames id), name, code, position} with `code` from country-codes.mjs; `grid`
// holds them by position; `codeOfAlpha2` maps zone.tab's two-letter codes.
export function localisedCityNames(cities, grid, codeOfAlpha2) {
  const zones = zoneCities(grid, codeOfAlpha2);
  const catalogues = new Map();
  for (const [, list] of Object.values(kNameFields)) {
    for (const l of list) catalogues.set(l, readMoFile(path.join(sources.geonamesLocale, l, 'LC_MESSAGES', 'geonames.mo')));
  }
  const names = new Map();
  for (const city of cities) {
    const zone = zones.get(city);
    const localised = {};
    for (const [field, [locale, list]] of Object.entries(kNameFields)) {
      const fromZone = zone ? exemplar(zone.trees[locale], zone.id) : undefined;
      const fromGeoNames = list.map((l) => catalogues.get(l).get(String(city.id))).find(Boolean);
      const candidates = zone?.exact
        ? [fromZone, fromGeoNames, zone.englishName]
        : [fromGeoNames, fromZone];
      localised[field] = candidates.find(Boolean) ?? null;
    }
    names.set(city, localised);
  }
  return names;
}

// Map(city -> {id, exact, englishName, trees}) for the cities that name a zone.
function zoneCities(grid, codeOfAlpha2) {
  const require = createRequire(import.meta.url);
  const zonesOf = (locale) => require(`cldr-dates-full/main/${locale}/timeZoneNames.json`).main[locale].dates.timeZoneNames.zone;
  const english = zonesOf('en');
  const trees = Object.fromEntries(Object.values(kNameFields).map(([l]) => [l, zonesOf(l)]));
  const places = zonePlaces();

  const found = new Map();
  for (const id of zoneIds(english, ...Object.values(trees))) {
    const place = places.get(id);
    if (!place) continue;
    const englishName = exemplar(english, id) ?? id.split('/').pop().replaceAll('_', ' ');
    const match = bestMatch(grid.near(place.position, kMatchRadiusKm), codeOfAlpha2(place.country), englishName, place.position);
    if (!match || found.has(match.city)) continue;
    found.set(match.city, { id, exact: match.exact, englishName, trees });
  }
  return found;
}

function bestMatch(candidates, code, englishName, position) {
  const wanted = comparable(englishName);
  let best = null;
  for (const city of candidates) {
    if (city.code !== code) continue;
    const have = comparable(city.name);
    const exact = have === wanted;
    const loose = Math.min(have.length, wanted.length) >= 4 && (have.includes(wanted) || wanted.includes(have));
    if (!exact && !loose) continue;
    const distance = distanceKm(city.position, position);
    if (!best || exact > best.exact || (exact === best.exact && distance < best.distance)) best = { city, exact, distance };
  }
  return best;
}

function comparable(name) {
  return name.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase().replace(/[^\p{L}\p{N}]/gu, '');
}

function zoneIds(...trees) {
  const ids = new Set();
  const walk = (node, prefix) => {
    for (const [key, value] of Object.entries(node)) {
      if (typeof value !== 'object' || value === null) continue;
      const id = prefix ? `${prefix}/${key}` : key;
      if (value._type === 'zone') ids.add(id);
      else walk(value, id);
    }
  };
  for (const tree of trees) walk(tree, '');
  return [...ids].sort();
}

function exemplar(tree, zoneId) {
  let node = tree;
  for (const part of zoneId.split('/')) node = node?.[part];
  return node?.exemplarCity;
}

// Zone id -> {country, position} from zone.tab, with the old names that tzdata keeps
// as links (CLDR still uses some, such as "Asia/Calcutta").
function zonePlaces() {
  const places = new Map();
  for (const line of fs.readFileSync(sources.zoneTab, 'utf8').split('\n')) {
    if (!line || line.startsWith('#')) continue;
    const [country, coordinates, zoneId] = line.split('\t');
    places.set(zoneId, { country, position: parseIsoCoordinates(coordinates) });
  }
  for (const line of fs.readFileSync(sources.tzData, 'utf8').split('\n')) {
    if (!line.startsWith('L ')) continue;
    const [, target, link] = line.split(' ');
    if (places.has(target) && !places.has(link)) places.set(link, places.get(target));
  }
  return places;
}

// "+4230+00131" or "+404251-0740023" (ISO 6709 degrees, minutes, maybe seconds).
function parseIsoCoordinates(text) {
  const m = /^([+-])(\d{2})(\d{2})(\d{2})?([+-])(\d{3})(\d{2})(\d{2})?$/.exec(text);
  if (!m) throw new Error(`zone.tab coordinates ${text}`);
  const value = (sign, d, mi, s) => (sign === '-' ? -1 : 1) * (Number(d) + Number(mi) / 60 + Number(s ?? 0) / 3600);
  return [value(m[5], m[6], m[7], m[8]), value(m[1], m[2], m[3], m[4])];
}
