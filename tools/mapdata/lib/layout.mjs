// The layout of the map data that the views rely on, shared by the generators and
// the validator.

export const kTileSize = 256;
export const kMaxLevel = 5;
export const kVectorExtent = 4096;
export const kCityLayer = 'cities';

// Properties of every city, in this order.
export const kCityFields = [
  'SCALERANK', 'LABELRANK', 'NAME', 'ADM0_A3', 'POP_MAX',
  'NAME_DE', 'NAME_ES', 'NAME_FR', 'NAME_PT', 'NAME_RU', 'NAME_ZH', 'NAME_AR',
  'NAME_IT', 'NAME_JA', 'NAME_KO', 'NAME_NL', 'NAME_PL', 'NAME_SV', 'NAME_TR',
];

// How many cities carry each LABELRANK 0..8; the views label ranks up to 2, 4, 6 or 8
// as they zoom in, so these bands decide how crowded each zoom looks.
export const kLabelRankCounts = [137, 1880, 1217, 950, 2, 1005, 815, 441, 893];
export const kMaxLabelRank = kLabelRankCounts.length - 1;

// Highest LABELRANK in the city tiles of each level 0..5.
export const kTileRankLimits = [1, 2, 4, 6, 8, 8];

// The glyph font stack: the name the views address and the name inside the files.
export const kGlyphStack = 'Noto Sans Regular';
export const kGlyphStackInside = 'Sans Regular';
export const kGlyphBlocks = 256;

export function glyphRangeName(block) {
  return `${block * 256}-${block * 256 + 255}`;
}

// The 256-code-point blocks that may hold glyphs, as [first, last] block numbers:
// Latin up to Georgian, Ethiopic up to the arrows and technical symbols, the
// supplemental arrows and scripts up to the CJK radicals, CJK punctuation with kana,
// the Yijing hexagrams, Yi up to the Latin and Cherokee supplements, and the
// presentation forms. CJK ideographs and Hangul syllables are left to the
// renderer's local font.
export const kGlyphBlockSpans = [[0, 16], [18, 41], [43, 46], [48, 48], [77, 77], [160, 171], [251, 255]];

export function glyphBlockMayHoldGlyphs(block) {
  return kGlyphBlockSpans.some(([first, last]) => block >= first && block <= last);
}
