// A small generated photo library: a few JPEGs made with ImageMagick, each with its
// own capture time, in a fresh folder.

import { execFileSync } from "node:child_process";
import { mkdtemp } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join } from "node:path";

const kPhotos = [
  { name: "harbour.jpg", colour: "steelblue", taken: "2023:07:14 09:30:00" },
  { name: "forest.jpg", colour: "darkgreen", taken: "2024:01:02 12:00:00" },
  { name: "sunset.jpg", colour: "orange", taken: "2024:05:20 20:45:00" },
];

export async function makeLibrary(): Promise<{ folder: string; count: number }> {
  const folder = await mkdtemp(join(tmpdir(), "sorvi-e2e-library-"));
  for (const photo of kPhotos) {
    const path = join(folder, photo.name);
    execFileSync("convert", ["-size", "96x64", `xc:${photo.colour}`, path]);
    execFileSync("exiftool", ["-q", "-overwrite_original", `-DateTimeOriginal=${photo.taken}`, path]);
  }
  return { folder, count: kPhotos.length };
}
