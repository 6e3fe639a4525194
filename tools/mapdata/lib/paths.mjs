// Where the generators read their sources and write the committed map data.
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const toolDir = path.dirname(path.dirname(fileURLToPath(import.meta.url)));
export const repoDir = path.resolve(toolDir, '..', '..');
export const publicDir = path.join(repoDir, 'ui', 'public');
// Scratch space for intermediate rasters and subset fonts; never committed.
export const workDir = path.join(toolDir, '.work');
export const reviewDir = path.join(toolDir, 'review');

// Paths below publicDir, the same as the URL paths the front end requests.
export const outputs = {
  imagery: 'globe/imagery',
  imageryLicense: 'globe/imagery/LICENSE',
  cityTiles: 'globe/cities-tiles',
  glyphs: 'globe/glyphs/Noto Sans Regular',
  glyphLicense: 'globe/glyphs/LICENSE',
  cities: 'globe/cities.geojson',
  globeLicense: 'globe/LICENSE',
  regions: 'flat/admin1.geojson',
  countryTable: 'flat/country_name_to_iso.json',
  outline: 'flat/countries-110m.json',
  flatLicense: 'flat/LICENSE',
};

export function publicPath(key) {
  return path.join(publicDir, outputs[key]);
}

export const sources = {
  blueMarble: '/usr/share/marble/data/maps/earth/bluemarble/bluemarble.jpg',
  worldMap: '/usr/share/qgis/resources/data/world_map.gpkg',
  isoCountries: '/usr/share/iso-codes/json/iso_3166-1.json',
  zoneTab: '/usr/share/zoneinfo/zone.tab',
  tzData: '/usr/share/zoneinfo/tzdata.zi',
  geonamesLocale: '/usr/share/locale',
  notoDir: '/usr/share/fonts/truetype/noto',
  notoCjk: '/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc',
  oflLicense: '/usr/share/doc/fonts-noto-core/copyright',
};
