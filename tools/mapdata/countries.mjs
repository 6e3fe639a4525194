// The country-name table: normalised country names to the three-letter codes of the
// map data. Names come from the world outline (the short forms the flat map shows),
// the region data's country names, QGIS's country layer and ISO 3166-1 (names,
// official and common names). Where two sources give one name different codes, the
// earlier source holds, so the outline's own names always resolve as it means them.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import { countryCodes, mapCode, normaliseName } from './lib/country-codes.mjs';
import { publicPath, sources } from './lib/paths.mjs';
import { run } from './lib/run.mjs';
import { writeText } from './lib/geojson.mjs';

// Outline countries without an ISO numeric id, named as the outline names them.
const kOutlineWithoutId = { 'N. Cyprus': 'CYN', Somaliland: 'SOL', Kosovo: 'KOS' };

export function generateCountryTable() {
  const codes = countryCodes();
  const table = new Map();
  const conflicts = [];
  const add = (name, code) => {
    if (!name || !code || !/^[A-Z]{3}$/.test(code)) return;
    const key = normaliseName(name);
    if (!key) return;
    const known = table.get(key);
    if (known === undefined) table.set(key, code);
    else if (known !== code) conflicts.push(`${key}: ${known} kept, ${code} dropped`);
  };

  for (const [name, code] of outlineNames(codes)) add(name, code);
  for (const row of worldMapRows('SELECT DISTINCT admin, adm0_a3 FROM states_provinces')) add(row[0], row[1]);
  for (const row of worldMapRows('SELECT NAME, ISO_A3 FROM countries')) add(row[0], row[1] && mapCode(row[1]));
  for (const c of codes.iso) {
    const code = mapCode(c.alpha_3);
    for (const name of [c.name, c.official_name, c.common_name]) {
      if (name) add(isoNameAsSpoken(name), code);
    }
  }

  const entries = [...table.entries()].sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
  const text = `{\n${entries.map(([k, v]) => `${JSON.stringify(k)}:${JSON.stringify(v)}`).join(',\n')}\n}\n`;
  const target = publicPath('countryTable');
  writeText(target, text);
  return {
    entries: entries.length,
    codes: new Set(table.values()).size,
    bytes: fs.statSync(target).size,
    conflicts,
  };
}

function outlineNames(codes) {
  const require = createRequire(import.meta.url);
  const topology = require('world-atlas/countries-110m.json');
  return topology.objects.countries.geometries.map((g) => {
    const name = g.properties.name;
    const code = g.id === undefined ? kOutlineWithoutId[name] : codes.fromNumeric(g.id);
    if (!code) throw new Error(`outline country ${name} has no code`);
    return [name, code];
  });
}

function worldMapRows(sql) {
  const csv = run('ogr2ogr', ['-f', 'CSV', '/vsistdout/', sources.worldMap, '-sql', sql]).toString('utf8');
  return csv
    .trim()
    .split('\n')
    .slice(1)
    .map(parseCsvLine);
}

function parseCsvLine(line) {
  const cells = [];
  let cell = '';
  let quoted = false;
  for (let i = 0; i < line.length; i++) {
    const ch = line[i];
    if (quoted) {
      if (ch === '"' && line[i + 1] === '"') (cell += '"'), i++;
      else if (ch === '"') quoted = false;
      else cell += ch;
    } else if (ch === '"') quoted = true;
    else if (ch === ',') cells.push(cell), (cell = '');
    else cell += ch;
  }
  cells.push(cell);
  return cells;
}

// ISO writes some names inverted for sorting ("Korea, Republic of"); people write
// them the other way round. Other names with a comma are kept as written.
function isoNameAsSpoken(name) {
  let spoken = name;
  const comma = name.indexOf(', ');
  if (comma > 0) {
    const head = name.slice(0, comma);
    const tail = name.slice(comma + 2);
    if (/\bof( the)?$/i.test(tail) || !/\s/.test(tail)) spoken = `${tail} ${head}`;
  }
  return spoken.replace(/^the /i, '');
}
