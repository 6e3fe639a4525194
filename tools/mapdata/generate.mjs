// Regenerates the committed map data under ui/public/globe and ui/public/flat.
//   node tools/mapdata/generate.mjs            every data set
//   node tools/mapdata/generate.mjs cities ... only the named ones (in this order)
// Needs the devDependencies (npm ci) and the Debian packages named in README.md.
import { generateCities } from './cities.mjs';
import { generateCityTiles } from './city-tiles.mjs';
import { generateCountryTable } from './countries.mjs';
import { generateGlyphs } from './glyphs.mjs';
import { generateImagery } from './imagery.mjs';
import { generateLicenses } from './licenses.mjs';
import { generateOutline } from './outline.mjs';
import { generateRegions } from './regions.mjs';

// City tiles are cut from the city list, so they come after it.
const kSteps = {
  outline: generateOutline,
  regions: generateRegions,
  countries: generateCountryTable,
  cities: generateCities,
  'city-tiles': generateCityTiles,
  glyphs: generateGlyphs,
  imagery: generateImagery,
  licenses: generateLicenses,
};

const wanted = process.argv.slice(2);
const unknown = wanted.filter((name) => !(name in kSteps));
if (unknown.length) {
  console.error(`unknown data set ${unknown.join(', ')}; known: ${Object.keys(kSteps).join(', ')}`);
  process.exit(2);
}
for (const [name, step] of Object.entries(kSteps)) {
  if (wanted.length && !wanted.includes(name)) continue;
  const result = await step();
  console.log(`${name}: ${JSON.stringify(result)}`);
}
