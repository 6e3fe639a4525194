// A large catalogue made at test time: rows written straight into a served data
// directory's sorvi.db with the sqlite3 shell, reusing the thumbnails a real scan
// made, so the page has a library of any size to show.

import { execFileSync } from "node:child_process";
import { join } from "node:path";

// Adds `count` generated photo rows, one every `minutesApart` minutes back from the end
// of 2024 (the default spreads 100,000 rows over ten years), each pointing at one of
// the thumbnails already in the catalogue; then refreshes the planner's statistics.
export function addGeneratedRows(dataDir: string, count: number, minutesApart = 53): void {
  const sql = `
.timeout 10000
CREATE TEMP TABLE thumbs AS
  SELECT row_number() OVER (ORDER BY id) - 1 AS k, thumbnail_path AS path
  FROM media_items WHERE thumbnail_path IS NOT NULL;
BEGIN;
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${count})
INSERT INTO media_items (file_path, file_name, file_size, media_type, width, height, captured_at,
                         thumbnail_path, blur_score, aesthetic_score, capture_kind, modified_at)
SELECT printf('/generated/%06d.jpg', i), printf('gen_%06d.jpg', i), 200000 + i, 'photo', 320, 240,
       strftime('%Y-%m-%dT%H:%M:%S', '2024-12-31 12:00:00', printf('-%d minutes', i * ${minutesApart})),
       (SELECT path FROM thumbs WHERE k = i % (SELECT count(*) FROM thumbs)),
       (i % 90) / 10.0, 3.5 + (i % 60) / 10.0, 'camera', '2025-01-01 00:00:00'
FROM n;
COMMIT;
ANALYZE;
`;
  execFileSync("sqlite3", [join(dataDir, "sorvi.db")], { input: sql });
}
