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
