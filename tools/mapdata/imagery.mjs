// The imagery pyramid: NASA's Blue Marble Next Generation picture of the whole Earth
// (as Marble ships it, 2700 x 1350 plate carrée) warped to Web Mercator for each level
// 0 to 5 and cut into 256 px WebP tiles named {z}/{x}/{y}.webp.
import fs from 'node:fs';
import path from 'node:path';
import { kMaxLevel, kTileSize } from './lib/layout.mjs';
import { publicPath, sources, workDir } from './lib/paths.mjs';
import { run } from './lib/run.mjs';

const kMercatorHalfWorld = 20037508.342789244;
const kWebpQuality = 80;

export function generateImagery() {
  const root = publicPath('imagery');
  fs.rmSync(root, { recursive: true, force: true });
  fs.mkdirSync(workDir, { recursive: true });
  const georeferenced = path.join(workDir, 'bluemarble.vrt');
  run('gdal_translate', ['-q', '-of', 'VRT', '-a_srs', 'EPSG:4326', '-a_ullr', '-180', '90', '180', '-90', sources.blueMarble, georeferenced]);

  let tiles = 0;
  let bytes = 0;
  for (let z = 0; z <= kMaxLevel; z++) {
    const size = kTileSize * 2 ** z;
    // Each level is warped from the source on its own, so lower levels are true
    // reductions rather than reductions of an enlarged level 5.
    const level = path.join(workDir, `imagery-${z}.tif`);
    run('gdalwarp', [
      '-q', '-overwrite', '-t_srs', 'EPSG:3857',
      '-te', String(-kMercatorHalfWorld), String(-kMercatorHalfWorld), String(kMercatorHalfWorld), String(kMercatorHalfWorld),
      '-ts', String(size), String(size), '-r', 'lanczos',
      '-co', 'PROFILE=BASELINE', georeferenced, level,
    ]);
    // dzsave's "google" layout writes {row}/{column} under a level folder "0".
    const cut = path.join(workDir, `imagery-${z}`);
    fs.rmSync(cut, { recursive: true, force: true });
    run('vips', [
      'dzsave', level, cut, '--layout', 'google', '--depth', 'one', '--tile-size', String(kTileSize),
      '--overlap', '0', '--skip-blanks', '-1', '--suffix', `.webp[Q=${kWebpQuality},strip]`,
    ]);
    for (let y = 0; y < 2 ** z; y++) {
      for (let x = 0; x < 2 ** z; x++) {
        const target = path.join(root, String(z), String(x), `${y}.webp`);
        fs.mkdirSync(path.dirname(target), { recursive: true });
        fs.renameSync(path.join(cut, '0', String(y), `${x}.webp`), target);
        tiles++;
        bytes += fs.statSync(target).size;
      }
    }
  }
  writeCredit();
  return { tiles, bytes };
}

function writeCredit() {
  fs.writeFileSync(
    publicPath('imageryLicense'),
    'Imagery: NASA Blue Marble Next Generation (public domain)\n\n' +
      'Source: NASA Goddard Space Flight Center, Earth Observatory (Blue Marble Next\n' +
      'Generation), as shipped by the Marble virtual globe (Debian package marble-data,\n' +
      'maps/earth/bluemarble/bluemarble.jpg, licence "NASA / Public Domain").\n' +
      'Reprojected to Web Mercator and cut into 256 x 256 WebP tiles for levels 0 to 5.\n',
  );
}
