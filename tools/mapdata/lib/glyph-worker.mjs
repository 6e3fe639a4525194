// Renders glyph range files for the blocks the main thread hands over; see glyphs.mjs.
import fs from 'node:fs';
import path from 'node:path';
import { parentPort, workerData } from 'node:worker_threads';
import opentype from 'opentype.js';
import { encodeGlyphRange } from './glyph-pbf.mjs';
import { glyphRangeName } from './layout.mjs';
import { kEmPixels, renderGlyph } from './sdf.mjs';

const { fontFiles, outDir, stackName } = workerData;
const fonts = fontFiles.map((file) => opentype.loadSync(file));
const ascender = Math.round((fonts[0].ascender * kEmPixels) / fonts[0].unitsPerEm);

parentPort.on('message', (block) => {
  const glyphs = [];
  const fontUse = {};
  for (let cp = block * 256; cp < block * 256 + 256; cp++) {
    if (isControl(cp)) continue;
    for (const [i, font] of fonts.entries()) {
      const index = font.tables.cmap.glyphIndexMap[cp];
      if (!index) continue;
      const glyph = font.glyphs.get(index);
      const scale = kEmPixels / font.unitsPerEm;
      const path = glyph.getPath(0, 0, kEmPixels).commands;
      glyphs.push({ id: cp, ...renderGlyph(path, Math.round(glyph.advanceWidth * scale), ascender) });
      fontUse[i] = (fontUse[i] ?? 0) + 1;
      break;
    }
  }
  const data = encodeGlyphRange(stackName, glyphRangeName(block), glyphs);
  fs.writeFileSync(path.join(outDir, `${glyphRangeName(block)}.pbf`), data);
  parentPort.postMessage({ block, glyphs: glyphs.length, bytes: data.length, fontUse });
});

function isControl(cp) {
  return cp < 0x20 || (cp >= 0x7f && cp < 0xa0);
}
