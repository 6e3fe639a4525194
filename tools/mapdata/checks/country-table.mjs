// The country-name table: normalised names to three-letter codes, with every outline
// name in it.
import fs from 'node:fs';
import { readJson } from './findings.mjs';
import { normaliseName } from '../lib/country-codes.mjs';
import { publicPath } from '../lib/paths.mjs';

// Names the flat map looks up, with the code each must give.
const kKnown = {
  france: 'FRA',
  'united states of america': 'USA',
  'united states': 'USA',
  'dem. rep. congo': 'COD',
  'bosnia and herz.': 'BIH',
  'w. sahara': 'SAH',
  "côte d'ivoire": 'CIV',
  'republic of chile': 'CHL',
  palestine: 'PSX',
  's. sudan': 'SDS',
  kosovo: 'KOS',
  somaliland: 'SOL',
  'n. cyprus': 'CYN',
  macedonia: 'MKD',
};

export function checkCountryTable(findings, context) {
  const file = publicPath('countryTable');
  const table = readJson(file);
  const entries = Object.entries(table);
  for (const [name, code] of entries) {
    findings.expect(normaliseName(name) === name, () => `table name ${JSON.stringify(name)} is not normalised`);
    findings.expect(/^[A-Z]{3}$/.test(code), () => `table code ${JSON.stringify(code)} for ${name}`);
  }
  for (const name of context.outlineNames ?? []) {
    findings.expect(normaliseName(name) in table, () => `outline name ${name} is not in the table`);
  }
  for (const [name, code] of Object.entries(kKnown)) {
    findings.expect(table[name] === code, () => `table gives ${table[name]} for ${name}, not ${code}`);
  }
  context.tableCodes = new Set(Object.values(table));
  findings.expect(entries.length >= 450 && context.tableCodes.size >= 250, () => `table has ${entries.length} names of ${context.tableCodes.size} codes`);
  return { names: entries.length, codes: context.tableCodes.size, bytes: fs.statSync(file).size };
}
