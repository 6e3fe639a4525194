// Glyph ranges: 256 files named by their range, each one font stack "Sans Regular"
// of signed-distance glyphs; glyphs only in the covered blocks, "A" in the first,
// none for CJK ideographs or Hangul syllables; the font licence beside them.
import fs from 'node:fs';
import path from 'node:path';
import { filesBelow } from './findings.mjs';
import { decodeGlyphRange } from '../lib/glyph-pbf.mjs';
import { glyphBlockMayHoldGlyphs, glyphRangeName, kGlyphBlocks, kGlyphStackInside } from '../lib/layout.mjs';
import { kBorder } from '../lib/sdf.mjs';
import { publicPath } from '../lib/paths.mjs';

const kLeftToLocalFonts = [
  [0x4e00, 0x9fff],
  [0xac00, 0xd7af],
];

export function checkGlyphs(findings) {
  const root = publicPath('glyphs');
  const expected = new Set(Array.from({ length: kGlyphBlocks }, (_, b) => `${glyphRangeName(b)}.pbf`));
  const present = filesBelow(root);
  for (const file of present) findings.expect(expected.has(file), `unexpected file glyphs/${file}`);
  let bytes = 0;
  let glyphCount = 0;
  let blocksWithGlyphs = 0;
  for (let block = 0; block < kGlyphBlocks; block++) {
    const range = glyphRangeName(block);
    const file = path.join(root, `${range}.pbf`);
    if (!findings.expect(fs.existsSync(file), `glyphs/${range}.pbf missing`)) continue;
    const data = fs.readFileSync(file);
    bytes += data.length;
    const stacks = decodeGlyphRange(data);
    if (!findings.expect(stacks.length === 1, `glyphs/${range}.pbf has ${stacks.length} font stacks`)) continue;
    const [stack] = stacks;
    findings.expect(stack.name === kGlyphStackInside && stack.range === range, () => `glyphs/${range}.pbf names itself ${stack.name} ${stack.range}`);
    glyphCount += stack.glyphs.length;
    if (stack.glyphs.length) blocksWithGlyphs++;
    findings.expect(stack.glyphs.length === 0 || glyphBlockMayHoldGlyphs(block), () => `glyphs/${range}.pbf holds ${stack.glyphs.length} glyphs`);
    findings.expect(stack.glyphs.length > 0 || !glyphBlockMayHoldGlyphs(block), () => `glyphs/${range}.pbf holds no glyph`);
    const ids = new Set();
    for (const g of stack.glyphs) {
      findings.expect(g.id >= block * 256 && g.id < block * 256 + 256 && !ids.has(g.id), () => `glyphs/${range}.pbf holds glyph ${g.id}`);
      ids.add(g.id);
      findings.expect(!kLeftToLocalFonts.some(([a, b]) => g.id >= a && g.id <= b), () => `glyphs/${range}.pbf holds CJK or Hangul glyph ${g.id}`);
      const size = g.width && g.height ? (g.width + 2 * kBorder) * (g.height + 2 * kBorder) : 0;
      findings.expect((g.bitmap?.length ?? 0) === size, () => `glyph ${g.id} has ${g.bitmap?.length} bytes for ${g.width} x ${g.height}`);
    }
  }
  checkCapitalA(findings, root);
  const license = publicPath('glyphLicense');
  findings.expect(fs.existsSync(license) && fs.readFileSync(license, 'utf8').includes('SIL OPEN FONT LICENSE'), 'glyphs/LICENSE lacks the SIL Open Font License');
  return { files: present.length, blocksWithGlyphs, glyphs: glyphCount, bytes };
}

// "A" must look like an A: ink (>= 192) in its middle, none in the border.
function checkCapitalA(findings, root) {
  const [stack] = decodeGlyphRange(fs.readFileSync(path.join(root, '0-255.pbf')));
  const a = stack?.glyphs.find((g) => g.id === 65);
  if (!findings.expect(a && a.bitmap, 'block 0-255 lacks "A"')) return;
  const w = a.width + 2 * kBorder;
  const at = (x, y) => a.bitmap[y * w + x];
  findings.expect(a.height > 10 && a.height < 24 && a.top < 0, () => `"A" is ${a.width} x ${a.height}, top ${a.top}`);
  findings.expect(at(0, 0) < 192 && at(w - 1, a.height + 2 * kBorder - 1) < 192, '"A" has ink in its border');
  const bottom = a.height + kBorder - 1;
  const ink = Array.from({ length: w }, (_, x) => at(x, bottom) >= 192);
  const runs = ink.filter((v, i) => v && !ink[i - 1]).length;
  findings.expect(runs === 2, () => `"A" has ${runs} strokes on its baseline row`);
}
