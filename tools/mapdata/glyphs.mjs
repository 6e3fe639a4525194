// Glyph ranges for the map's labels: 256 files of 256 code points each, signed
// distance fields rendered from Noto Sans Regular with the Noto script fonts behind
// it (and the kana of Noto Sans CJK), under the SIL Open Font License.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Worker } from 'node:worker_threads';
import { encodeGlyphRange } from './lib/glyph-pbf.mjs';
import { glyphBlockMayHoldGlyphs, glyphRangeName, kGlyphBlocks, kGlyphStackInside } from './lib/layout.mjs';
import { publicPath, sources, workDir } from './lib/paths.mjs';
import { run } from './lib/run.mjs';

// The first font that has a code point draws it; Noto Sans comes first and sets the
// baseline for all.
const kFonts = [
  'NotoSans-Regular', 'NotoSansSymbols-Regular', 'NotoSansSymbols2-Regular', 'NotoSansMath-Regular',
  'NotoSansArmenian-Regular', 'NotoSansHebrew-Regular', 'NotoSansArabic-Regular', 'NotoSansSyriac-Regular',
  'NotoSansThaana-Regular', 'NotoSansNKo-Regular', 'NotoSansSamaritan-Regular', 'NotoSansMandaic-Regular',
  'NotoSansDevanagari-Regular', 'NotoSansBengali-Regular', 'NotoSansGurmukhi-Regular', 'NotoSansGujarati-Regular',
  'NotoSansOriya-Regular', 'NotoSansTamil-Regular', 'NotoSansTelugu-Regular', 'NotoSansKannada-Regular',
  'NotoSansMalayalam-Regular', 'NotoSansSinhala-Regular', 'NotoSansThai-Regular', 'NotoSansLao-Regular',
  'NotoSansMyanmar-Regular', 'NotoSerifTibetan-Regular', 'NotoSansGeorgian-Regular', 'NotoSansEthiopic-Regular', 'NotoSansCherokee-Regular',
  'NotoSansCanadianAboriginal-Regular', 'NotoSansOgham-Regular', 'NotoSansRunic-Regular', 'NotoSansTagalog-Regular',
  'NotoSansHanunoo-Regular', 'NotoSansBuhid-Regular', 'NotoSansTagbanwa-Regular', 'NotoSansKhmer-Regular',
  'NotoSansMongolian-Regular', 'NotoSansLimbu-Regular', 'NotoSansTaiLe-Regular', 'NotoSansNewTaiLue-Regular',
  'NotoSansBuginese-Regular', 'NotoSansTaiTham-Regular', 'NotoSansBalinese-Regular', 'NotoSansSundanese-Regular',
  'NotoSansBatak-Regular', 'NotoSansLepcha-Regular', 'NotoSansOlChiki-Regular', 'NotoSansGlagolitic-Regular',
  'NotoSansCoptic-Regular', 'NotoSansTifinagh-Regular', 'NotoSansYi-Regular', 'NotoSansLisu-Regular',
  'NotoSansVai-Regular', 'NotoSansBamum-Regular', 'NotoSansJavanese-Regular', 'NotoSansCham-Regular',
  'NotoSansTaiViet-Regular', 'NotoSansMeeteiMayek-Regular', 'NotoSansKayahLi-Regular', 'NotoSansRejang-Regular',
  'NotoSansSaurashtra-Regular', 'NotoSansPhagsPa-Regular', 'NotoSansSylotiNagri-Regular',
];

export async function generateGlyphs() {
  const outDir = publicPath('glyphs');
  fs.rmSync(outDir, { recursive: true, force: true });
  fs.mkdirSync(outDir, { recursive: true });
  const fontFiles = [...kFonts.map((name) => path.join(sources.notoDir, `${name}.ttf`)), kanaFont()];

  const blocks = [];
  let bytes = 0;
  for (let block = 0; block < kGlyphBlocks; block++) {
    if (glyphBlockMayHoldGlyphs(block)) {
      blocks.push(block);
    } else {
      const data = encodeGlyphRange(kGlyphStackInside, glyphRangeName(block), []);
      fs.writeFileSync(path.join(outDir, `${glyphRangeName(block)}.pbf`), data);
      bytes += data.length;
    }
  }
  const results = await renderInWorkers(blocks, { fontFiles, outDir, stackName: kGlyphStackInside });
  bytes += results.reduce((sum, r) => sum + r.bytes, 0);
  writeLicense();
  const fontUse = {};
  for (const r of results) {
    for (const [i, n] of Object.entries(r.fontUse)) fontUse[path.basename(fontFiles[i])] = (fontUse[path.basename(fontFiles[i])] ?? 0) + n;
  }
  return {
    files: kGlyphBlocks,
    blocksWithGlyphs: results.filter((r) => r.glyphs > 0).length,
    glyphs: results.reduce((sum, r) => sum + r.glyphs, 0),
    bytes,
    fontUse,
  };
}

// The kana and CJK punctuation of Noto Sans CJK, cut out of the collection so the
// font parser (which reads no collections) can load it.
function kanaFont() {
  fs.mkdirSync(workDir, { recursive: true });
  const file = path.join(workDir, 'NotoSansCJK-kana.otf');
  run('/usr/bin/python3', ['-m', 'fontTools.subset', sources.notoCjk, '--font-number=0', '--unicodes=U+3000-30FF', `--output-file=${file}`]);
  return file;
}

function renderInWorkers(blocks, workerData) {
  const count = Math.min(4, os.availableParallelism(), blocks.length);
  const queue = [...blocks];
  const results = [];
  return new Promise((resolve, reject) => {
    let running = count;
    for (let i = 0; i < count; i++) {
      const worker = new Worker(new URL('./lib/glyph-worker.mjs', import.meta.url), { workerData });
      const next = () => {
        if (queue.length) worker.postMessage(queue.shift());
        else {
          worker.terminate();
          if (--running === 0) resolve(results);
        }
      };
      worker.on('message', (result) => {
        results.push(result);
        next();
      });
      worker.on('error', reject);
      next();
    }
  });
}

// The OFL text as Debian's copyright file of the Noto fonts carries it.
function writeLicense() {
  const copyright = fs.readFileSync(sources.oflLicense, 'utf8');
  // The stand-alone "License:" paragraph holds the text; the "Files:" ones only name it.
  const heading = '\n\nLicense: OFL-1.1\n';
  const start = copyright.indexOf(heading);
  if (start < 0) throw new Error(`no OFL-1.1 text in ${sources.oflLicense}`);
  const body = [];
  for (const line of copyright.slice(start + heading.length).split('\n')) {
    if (!line.startsWith(' ')) break;
    body.push(line === ' .' ? '' : line.slice(1));
  }
  const text =
    'Noto Sans, Noto Sans CJK and the Noto script fonts\n' +
    'Copyright 2010, 2012-2020 Google Inc.; 2015-2020 Google LLC.\n\n' +
    'This Font Software is licensed under the SIL Open Font License, Version 1.1.\n' +
    'The glyph ranges in this folder are signed-distance renderings of these fonts.\n\n' +
    'SIL OPEN FONT LICENSE Version 1.1 - 26 February 2007\n\n' +
    `${body.join('\n').trim()}\n`;
  fs.writeFileSync(publicPath('glyphLicense'), text);
}
