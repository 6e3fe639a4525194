// A large catalogue made at test time: rows written straight into a served data
// directory's sorvi.db with the sqlite3 shell, reusing the thumbnails a real scan
// made, so the page has a library of any size to show.

import { execFileSync } from "node:child_process";
import { join } from "node:path";

// The thumbnails a real scan made, numbered from 0 as k, for generated rows to point at.
const kThumbs = `
.timeout 10000
CREATE TEMP TABLE thumbs AS
  SELECT row_number() OVER (ORDER BY id) - 1 AS k, thumbnail_path AS path
  FROM media_items WHERE thumbnail_path IS NOT NULL;
`;

// Adds `count` generated photo rows, one every `minutesApart` minutes back from the end
// of 2024 (the default spreads 100,000 rows over ten years), in a folder per capture
// year under /generated (outside the library folders), each pointing at one of the
// thumbnails already in the catalogue; then refreshes the planner's statistics.
export function addGeneratedRows(dataDir: string, count: number, minutesApart = 53): void {
  const sql = `
${kThumbs}BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${count}),
  rows(i, taken) AS (
    SELECT i, strftime('%Y-%m-%dT%H:%M:%S', '2024-12-31 12:00:00', printf('-%d minutes', i * ${minutesApart})) FROM n)
INSERT INTO media_items (file_path, file_name, file_size, media_type, width, height, captured_at,
                         thumbnail_path, blur_score, aesthetic_score, capture_kind, modified_at)
SELECT printf('/generated/%s/%06d.jpg', substr(taken, 1, 4), i), printf('gen_%06d.jpg', i), 200000 + i, 'photo',
       320, 240, taken,
       (SELECT path FROM thumbs WHERE k = i % (SELECT count(*) FROM thumbs)),
       (i % 90) / 10.0, 3.5 + (i % 60) / 10.0, 'camera', '2025-01-01 00:00:00'
FROM rows;
COMMIT;
ANALYZE;
`;
  execFileSync("sqlite3", [join(dataDir, "sorvi.db")], { input: sql });
}

// Adds `count` photos taken on one day (a wedding), ten seconds apart from noon on, in
// the day's year folder under /generated.
export function addBusyDay(dataDir: string, day: string, count: number): void {
  const sql = `
${kThumbs}BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${count})
INSERT INTO media_items (file_path, file_name, file_size, media_type, width, height, captured_at,
                         thumbnail_path, capture_kind, modified_at)
SELECT printf('/generated/${day.slice(0, 4)}/day_%05d.jpg', i), printf('day_%05d.jpg', i), 300000 + i, 'photo', 320, 240,
       strftime('%Y-%m-%dT%H:%M:%S', '${day} 12:00:00', printf('+%d seconds', i * 10)),
       (SELECT path FROM thumbs WHERE k = i % (SELECT count(*) FROM thumbs)), 'camera', '2025-01-01 00:00:00'
FROM n;
COMMIT;
ANALYZE;
`;
  execFileSync("sqlite3", [join(dataDir, "sorvi.db")], { input: sql });
}

// Rows one every ten minutes back from the end of 2024, most of them labelled with one
// of six scenes, every third placed in one of four cities (a thousand rows in a row in
// the same city, so trips form), faces on three of four (three of them detected and
// named, so the people screen has a wall), and among the newest 50,000 a pair of exact
// copies every 500 rows (so the library has stacks); each shows one of the thumbnails
// the scan made.
export function addFigureRows(dataDir: string, count: number): void {
  const sql = `
${kThumbs}BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${count})
INSERT INTO media_items (file_path, file_name, file_size, media_type, width, height, captured_at, thumbnail_path,
                         aesthetic_score, capture_kind, modified_at, scene_tags, place_city, place_country, gps_lat, gps_lon, face_count,
                         file_hash)
SELECT printf('/generated/%07d.jpg', i), printf('gen_%07d.jpg', i), 200000 + i, CASE WHEN i % 10 = 0 THEN 'video' ELSE 'photo' END,
       320, 240, strftime('%Y-%m-%dT%H:%M:%S', '2024-12-31 12:00:00', printf('-%d minutes', i * 10)),
       (SELECT path FROM thumbs WHERE k = i % (SELECT count(*) FROM thumbs)), 3.5 + (i % 60) / 10.0, 'camera', '2025-01-01 00:00:00',
       CASE WHEN i % 7 = 0 THEN NULL ELSE json_array(json_object('label',
         CASE i % 6 WHEN 0 THEN 'beach' WHEN 1 THEN 'city' WHEN 2 THEN 'food' WHEN 3 THEN 'mountain' WHEN 4 THEN 'pet' ELSE 'sunset' END, 'score', 0.8)) END,
       CASE WHEN i % 3 = 0 THEN CASE (i / 1000) % 4 WHEN 0 THEN 'Paris' WHEN 1 THEN 'Oslo' WHEN 2 THEN 'Kyoto' ELSE 'Lima' END END,
       CASE WHEN i % 3 = 0 THEN CASE (i / 1000) % 4 WHEN 0 THEN 'France' WHEN 1 THEN 'Norway' WHEN 2 THEN 'Japan' ELSE 'Peru' END END,
       CASE WHEN i % 3 = 0 THEN CASE (i / 1000) % 4 WHEN 0 THEN 48.85 WHEN 1 THEN 59.91 WHEN 2 THEN 35.01 ELSE -12.05 END END,
       CASE WHEN i % 3 = 0 THEN CASE (i / 1000) % 4 WHEN 0 THEN 2.35 WHEN 1 THEN 10.75 WHEN 2 THEN 135.77 ELSE -77.04 END END,
       i % 4,
       CASE WHEN i > 1 AND i <= 50000 AND i % 500 IN (0, 1) THEN printf('%064d', i / 500) END
FROM n;
INSERT INTO people (id, display_name) VALUES (9001, 'Ana');
INSERT INTO face_instances (media_item_id, bbox_json, embedding, person_id)
  SELECT id, '[10,10,40,40]', zeroblob(16), 9001 FROM media_items WHERE file_path LIKE '/generated/%' LIMIT 3;
COMMIT;
ANALYZE;
`;
  execFileSync("sqlite3", [join(dataDir, "sorvi.db")], { input: sql });
}

// Adds `count` photos below the library folder `root`, each in a day folder of its own
// (so the folders view has `count` folders), every two of them exact copies of each
// other (so the library has count / 2 stacks); each shows one of the scan's thumbnails.
export function addFolderRows(dataDir: string, root: string, count: number): void {
  const sql = `
${kThumbs}BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${count})
INSERT INTO media_items (file_path, file_name, file_size, file_hash, media_type, width, height, captured_at,
                         thumbnail_path, capture_kind, modified_at)
SELECT printf('%s/day-%04d/copy_%04d.jpg', '${root.replaceAll("'", "''")}', i, i), printf('copy_%04d.jpg', i), 400000 + i / 2,
       printf('%064d', i / 2), 'photo', 320, 240, strftime('%Y-%m-%dT%H:%M:%S', '2020-01-01 12:00:00', printf('+%d days', i)),
       (SELECT path FROM thumbs WHERE k = i % (SELECT count(*) FROM thumbs)), 'camera', '2025-01-01 00:00:00'
FROM n;
COMMIT;
ANALYZE;
`;
  execFileSync("sqlite3", [join(dataDir, "sorvi.db")], { input: sql });
}
