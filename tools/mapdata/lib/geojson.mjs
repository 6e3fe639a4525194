// Writes GeoJSON FeatureCollections the way the committed files hold them: compact,
// one feature per line (readable diffs), coordinates rounded to six decimals.
import fs from 'node:fs';
import path from 'node:path';

export function roundCoordinates(value) {
  if (typeof value === 'number') return Math.round(value * 1e6) / 1e6;
  return value.map(roundCoordinates);
}

export function featureCollectionText(features) {
  const lines = features.map((f) =>
    JSON.stringify({
      type: 'Feature',
      properties: f.properties,
      geometry: { type: f.geometry.type, coordinates: roundCoordinates(f.geometry.coordinates) },
    }),
  );
  return `{"type":"FeatureCollection","features":[\n${lines.join(',\n')}\n]}\n`;
}

export function writeText(file, text) {
  fs.mkdirSync(path.dirname(file), { recursive: true });
  fs.writeFileSync(file, text);
}
