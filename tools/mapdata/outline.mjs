// The world outline: the 110 m country outline of world-atlas (TopoJSON, Natural
// Earth), copied as published: its quantisation, names and numeric ids are the ones
// the views decode.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { publicPath } from './lib/paths.mjs';

export function generateOutline() {
  const require = createRequire(import.meta.url);
  const source = require.resolve('world-atlas/countries-110m.json');
  const target = publicPath('outline');
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.copyFileSync(source, target);
  return { files: 1, bytes: fs.statSync(target).size };
}
