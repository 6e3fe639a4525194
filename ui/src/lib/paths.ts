// Path texts as the interface shows or sends them.

// A long path shortened for a question: its first and last forty characters.
export function shortenPath(path: string, max = 88, keep = 40): string {
  if (path.length <= max) return path;
  return `${path.slice(0, keep)}…${path.slice(-keep)}`;
}

// The characters U+EF80..U+EFFF stand, in a file's path as the core sends it, for the
// bytes of a name that is not UTF-8 (a name from an old Latin-1 or Windows disk). Shown,
// each is the character that byte means in Windows-1252, a superset of Latin-1: the
// code page such names were nearly always written in. The path itself is sent back
// unchanged.
const kRawByteFirst = 0xef80;
const kRawByteLast = 0xefff;
// Windows-1252 at 0x80..0x9F; its five unassigned bytes show as U+FFFD.
const kWindows1252High =
  "\u20ac\ufffd\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\ufffd\u017d\ufffd" +
  "\ufffd\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\ufffd\u017e\u0178";

export function readablePath(path: string): string {
  if (!/[\uef80-\uefff]/.test(path)) return path;
  let shown = "";
  for (const c of path) {
    const code = c.codePointAt(0) ?? 0;
    if (code < kRawByteFirst || code > kRawByteLast) {
      shown += c;
      continue;
    }
    const byte = code - 0xef00;
    shown += byte < 0xa0 ? kWindows1252High[byte - 0x80] : String.fromCharCode(byte);
  }
  return shown;
}

// Text set inside a sentence of plain text, where no element can isolate it. Between the
// left-to-right isolate and its closing mark it reads left to right in an Arabic or
// Hebrew sentence too, a path's leading slash in front, instead of being reordered with
// the words around it.
export function leftToRight(text: string): string {
  return `\u2066${text}\u2069`;
}

export function isolatedPath(path: string): string {
  return leftToRight(readablePath(path));
}
