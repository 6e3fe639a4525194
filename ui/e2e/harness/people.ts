// People and faces written straight into a served data directory's catalogue, with a
// small generated preview picture per face, as face indexing would leave them.

import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
import { join } from "node:path";

export interface SeedPerson {
  id: number;
  name: string;
  category?: string;
}

export interface SeedFace {
  id: number;
  // The file name of a catalogued item.
  file: string;
  bbox: [number, number, number, number];
  personId?: number;
  // Faces with equal embeddings group together; different ones stay apart.
  embedding: number[];
  preview?: string; // an ImageMagick colour
  frameSecs?: number;
}

const kColours = ["indianred", "goldenrod", "seagreen", "steelblue", "orchid", "sienna", "slateblue", "teal"];

// Little-endian 32-bit floats as an SQLite blob literal.
export function embeddingBlob(values: number[]): string {
  const bytes = Buffer.alloc(values.length * 4);
  values.forEach((v, i) => bytes.writeFloatLE(v, i * 4));
  return `X'${bytes.toString("hex")}'`;
}

const quote = (text: string) => `'${text.replaceAll("'", "''")}'`;
const itemId = (file: string) => `(SELECT id FROM media_items WHERE file_name = ${quote(file)})`;

export function seedPeople(dataDir: string, people: SeedPerson[], faces: SeedFace[]): void {
  const previews = join(dataDir, "thumbs", "face_previews");
  mkdirSync(previews, { recursive: true });
  const statements = ["BEGIN;"];
  for (const person of people) {
    statements.push(
      `INSERT INTO people (id, display_name, social_category) VALUES (${person.id}, ${quote(person.name)}, ${person.category ? quote(person.category) : "NULL"});`,
    );
  }
  for (const face of faces) {
    let previewPath = "NULL";
    if (face.preview !== undefined) {
      const path = join(previews, `${face.id}.jpg`);
      execFileSync("convert", ["-size", "64x64", `xc:${face.preview || kColours[face.id % kColours.length]}`, path]);
      previewPath = quote(path);
    }
    statements.push(
      "INSERT INTO face_instances (id, media_item_id, bbox_json, embedding, person_id, match_confidence, face_preview_path, source_frame_secs) " +
        `VALUES (${face.id}, ${itemId(face.file)}, ${quote(JSON.stringify(face.bbox))}, ${embeddingBlob(face.embedding)}, ` +
        `${face.personId ?? "NULL"}, NULL, ${previewPath}, ${face.frameSecs ?? "NULL"});`,
    );
  }
  statements.push(
    "UPDATE media_items SET face_count = (SELECT count(*) FROM face_instances f WHERE f.media_item_id = media_items.id);",
    "COMMIT;",
  );
  execFileSync("sqlite3", [join(dataDir, "sorvi.db")], { input: `.timeout 10000\n${statements.join("\n")}\n` });
}

// Runs SQL against a served data directory's catalogue.
export function runSql(dataDir: string, sql: string): void {
  execFileSync("sqlite3", [join(dataDir, "sorvi.db")], { input: `.timeout 10000\n${sql}\n` });
}
