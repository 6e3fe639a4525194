// A small geotagged library: JPEGs made with ImageMagick whose GPS position and
// capture time exiftool writes, and the place names enrichment would give them,
// written into a served catalogue.

import { execFileSync } from "node:child_process";
import { mkdtemp } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { runSql } from "./people";

export interface GeoPhoto {
  name: string;
  taken: string;
  lat: number;
  lon: number;
  city: string;
  country: string;
}

export const kFrancePhotos: GeoPhoto[] = [
  { name: "paris-2022.jpg", taken: "2022:07:14 10:00:00", lat: 48.8566, lon: 2.3522, city: "Paris", country: "France" },
  { name: "paris-2024.jpg", taken: "2024:05:02 18:30:00", lat: 48.86, lon: 2.365, city: "Paris", country: "France" },
  { name: "lyon.jpg", taken: "2023:03:11 12:00:00", lat: 45.764, lon: 4.8357, city: "Lyon", country: "France" },
  { name: "nice.jpg", taken: "2024:08:20 09:15:00", lat: 43.7102, lon: 7.262, city: "Nice", country: "France" },
];

const kFills = ["steelblue", "goldenrod", "seagreen", "indianred", "orchid", "slateblue"];

export async function makeGeoLibrary(photos: GeoPhoto[] = kFrancePhotos): Promise<string> {
  const folder = await mkdtemp(join(tmpdir(), "sorvi-e2e-geo-"));
  photos.forEach((photo, i) => {
    const path = join(folder, photo.name);
    execFileSync("convert", ["-size", "160x120", `xc:${kFills[i % kFills.length]}`, path]);
    execFileSync("exiftool", [
      "-q",
      "-overwrite_original",
      `-DateTimeOriginal=${photo.taken}`,
      `-GPSLatitude=${Math.abs(photo.lat)}`,
      `-GPSLatitudeRef=${photo.lat < 0 ? "S" : "N"}`,
      `-GPSLongitude=${Math.abs(photo.lon)}`,
      `-GPSLongitudeRef=${photo.lon < 0 ? "W" : "E"}`,
      path,
    ]);
  });
  return folder;
}

const quote = (text: string) => `'${text.replaceAll("'", "''")}'`;

// The place names reverse geocoding would write for the photos.
export function namePlaces(dataDir: string, photos: GeoPhoto[] = kFrancePhotos): void {
  runSql(
    dataDir,
    photos.map((p) => `UPDATE media_items SET place_city = ${quote(p.city)}, place_country = ${quote(p.country)} WHERE file_name = ${quote(p.name)};`).join("\n"),
  );
}

// `clusters` groups of `perCluster` geotagged rows spread over the world (each group's
// rows 0.3 degrees apart in a row, the groups about 34 degrees apart); the first
// `doubled` positions hold two rows each, so their pins count two items.
export function addGeotaggedRows(dataDir: string, options: { clusters: number; perCluster: number; doubled?: number }): void {
  const { clusters, perCluster, doubled = 0 } = options;
  const count = clusters * perCluster;
  runSql(
    dataDir,
    `
BEGIN;
CREATE TEMP TABLE spots AS
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${count - 1})
SELECT i,
       -50 + 17 * ((i / ${perCluster}) / 10 % 7) AS lat,
       -160 + 34 * ((i / ${perCluster}) % 10) + 0.3 * (i % ${perCluster}) AS lon
FROM n;
INSERT INTO media_items (file_path, file_name, file_size, media_type, width, height, captured_at, gps_lat, gps_lon,
                         place_city, place_country, capture_kind, modified_at)
SELECT printf('/generated/geo_%05d_%d.jpg', i, copy), printf('geo_%05d_%d.jpg', i, copy), 1000, 'photo', 320, 240,
       strftime('%Y-%m-%dT%H:%M:%S', '2024-12-31 12:00:00', printf('-%d hours', i * 7 + copy)), lat, lon,
       printf('Place %d', i), printf('Country %d', i % 5), 'camera', '2025-01-01 00:00:00'
FROM spots, (SELECT 0 AS copy UNION ALL SELECT 1) WHERE copy = 0 OR i < ${doubled};
COMMIT;
ANALYZE;
`,
  );
}

// `count` geotagged rows scattered over the inhabited latitudes, nearly every one in a
// grid cell of its own, so each makes a pin: the heaviest map a library can give.
export function addScatteredRows(dataDir: string, count: number): void {
  runSql(
    dataDir,
    `
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${count - 1})
INSERT INTO media_items (file_path, file_name, file_size, media_type, width, height, captured_at, gps_lat, gps_lon,
                         place_city, place_country, capture_kind, modified_at)
SELECT printf('/generated/scatter_%06d.jpg', i), printf('scatter_%06d.jpg', i), 1000, 'photo', 320, 240,
       strftime('%Y-%m-%dT%H:%M:%S', '2024-12-31 12:00:00', printf('-%d hours', i * 5)),
       -55 + ((i * 7919) % 1250) / 10.0, -180 + ((i * 104729) % 3600) / 10.0,
       printf('Town %d', i % 5000), printf('Land %d', i % 150), 'camera', '2025-01-01 00:00:00'
FROM n;
COMMIT;
ANALYZE;
`,
  );
}
