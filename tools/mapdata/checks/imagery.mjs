// The imagery pyramid: every tile of levels 0 to 5, lossy WebP of 256 x 256 pixels.
import fs from 'node:fs';
import path from 'node:path';
import { filesBelow } from './findings.mjs';
import { kMaxLevel, kTileSize } from '../lib/layout.mjs';
import { publicPath } from '../lib/paths.mjs';

export function checkImagery(findings) {
  const root = publicPath('imagery');
  const expected = new Set();
  for (let z = 0; z <= kMaxLevel; z++) {
    for (let x = 0; x < 2 ** z; x++) for (let y = 0; y < 2 ** z; y++) expected.add(`${z}/${x}/${y}.webp`);
  }
  const present = filesBelow(root).filter((f) => f !== 'LICENSE');
  let bytes = 0;
  for (const file of present) {
    if (!findings.expect(expected.has(file), () => `unexpected file imagery/${file}`)) continue;
    const data = fs.readFileSync(path.join(root, file));
    bytes += data.length;
    const picture = webpPicture(data);
    findings.expect(picture.lossy, () => `imagery/${file} is no lossy WebP`);
    findings.expect(picture.width === kTileSize && picture.height === kTileSize, () => `imagery/${file} is ${picture.width} x ${picture.height}`);
  }
  const missing = [...expected].filter((f) => !present.includes(f));
  findings.expect(missing.length === 0, () => `${missing.length} imagery tiles missing, first ${missing[0]}`);
  findings.expect(fs.existsSync(path.join(root, 'LICENSE')), 'imagery/LICENSE missing');
  return { files: present.length, bytes };
}

// Width, height and whether the picture is VP8 (lossy) from a WebP file's chunks.
export function webpPicture(data) {
  const none = { lossy: false, width: 0, height: 0 };
  if (data.length < 30 || data.toString('latin1', 0, 4) !== 'RIFF' || data.toString('latin1', 8, 12) !== 'WEBP') return none;
  let width = 0;
  let height = 0;
  let lossy = false;
  for (let at = 12; at + 8 <= data.length; ) {
    const tag = data.toString('latin1', at, at + 4);
    const size = data.readUInt32LE(at + 4);
    const body = at + 8;
    if (tag === 'VP8 ' && data[body + 3] === 0x9d && data[body + 4] === 0x01 && data[body + 5] === 0x2a) {
      lossy = true;
      width ||= data.readUInt16LE(body + 6) & 0x3fff;
      height ||= data.readUInt16LE(body + 8) & 0x3fff;
    } else if (tag === 'VP8X') {
      width = 1 + data.readUIntLE(body + 4, 3);
      height = 1 + data.readUIntLE(body + 7, 3);
    } else if (tag === 'VP8L') {
      return none;
    }
    at = body + size + (size & 1);
  }
  return { lossy, width, height };
}
