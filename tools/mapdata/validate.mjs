// Checks the committed map data under ui/public/globe and ui/public/flat against the
// layout the map views rely on. Exits non-zero when anything is off.
//   node tools/mapdata/validate.mjs
import fs from 'node:fs';
import path from 'node:path';
import { checkCities } from './checks/cities.mjs';
import { checkCityTiles } from './checks/city-tiles.mjs';
import { checkCountryTable } from './checks/country-table.mjs';
import { Findings, filesBelow } from './checks/findings.mjs';
import { checkGlyphs } from './checks/glyphs.mjs';
import { checkImagery } from './checks/imagery.mjs';
import { checkOutline } from './checks/outline.mjs';
import { checkRegions } from './checks/regions.mjs';
import { publicDir } from './lib/paths.mjs';

const kMaxTotalBytes = 30 * 1024 * 1024;

// Later checks use what earlier ones read (outline names, table codes, the cities).
const kChecks = [
  ['world outline', checkOutline],
  ['country-name table', checkCountryTable],
  ['first-level regions', checkRegions],
  ['city list', checkCities],
  ['city tiles', checkCityTiles],
  ['glyphs', checkGlyphs],
  ['imagery', checkImagery],
  ['total size', checkTotalSize],
];

function checkTotalSize(findings) {
  let bytes = 0;
  for (const folder of ['globe', 'flat']) {
    const dir = path.join(publicDir, folder);
    for (const file of filesBelow(dir)) bytes += fs.statSync(path.join(dir, file)).size;
  }
  findings.expect(bytes <= kMaxTotalBytes, `map data takes ${bytes} bytes`);
  return { bytes };
}

const context = {};
let passed = 0;
let failed = 0;
for (const [name, check] of kChecks) {
  const findings = new Findings();
  let summary;
  try {
    summary = check(findings, context);
  } catch (error) {
    findings.expect(false, `${error.message}`);
  }
  if (findings.ok) {
    passed++;
    console.log(`ok   ${name}: ${Object.entries(summary).map(([k, v]) => `${k} ${v}`).join(', ')}`);
  } else {
    failed++;
    console.log(`FAIL ${name}\n${findings.describe()}`);
  }
}
console.log(`${passed} passed, ${failed} failed`);
process.exitCode = failed ? 1 : 0;
