// A library made for the clean-up and file-operation flows: three identical copies of
// one photo, a burst of three shots a second apart, a sharp photo and two blurry ones,
// each with a capture time. Every file's SHA-256 is kept, so a flow can prove at its
// end that every original is back where it was, byte for byte.

import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { copyFileSync, mkdirSync, readdirSync, readFileSync, statSync } from "node:fs";
import { mkdtemp } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, relative } from "node:path";

export interface CleanupLibrary {
  folder: string;
  exact: string[];
  burst: string[];
  sharp: string;
  blurry: string[];
  // SHA-256 of every file, by its path inside the folder.
  digests: Map<string, string>;
}

function makePhoto(path: string, args: string[], taken: string): void {
  execFileSync("convert", [...args, "-quality", "90", path]);
  execFileSync("exiftool", ["-q", "-overwrite_original", `-DateTimeOriginal=${taken}`, path]);
}

// Plasma with a little grain scores as sharp; blurred plasma as blurry.
const grainy = (seed: number, colours: string) => ["-size", "480x360", "-seed", String(seed), `plasma:${colours}`, "-attenuate", "0.5", "+noise", "Gaussian"];
const blurred = (seed: number, colours: string) => ["-size", "480x360", "-seed", String(seed), `plasma:${colours}`, "-blur", "0x6"];

export async function makeCleanupLibrary(): Promise<CleanupLibrary> {
  const folder = await mkdtemp(join(tmpdir(), "sorvi-e2e-cleanup-"));
  mkdirSync(join(folder, "copies"));
  const exact = [join(folder, "lake.jpg"), join(folder, "lake_copy.jpg"), join(folder, "copies", "lake_again.jpg")];
  makePhoto(exact[0], grainy(7, "steelblue-khaki"), "2022:08:14 09:00:00");
  for (const copy of exact.slice(1)) copyFileSync(exact[0], copy);

  // One scene with a small moving spot, a second apart: a burst.
  const source = join(folder, "burst.png");
  execFileSync("convert", [...grainy(3, "orange-purple"), source]);
  const burst = [1, 2, 3].map((i) => {
    const path = join(folder, `burst_${i}.jpg`);
    makePhoto(path, [source, "-fill", "white", "-draw", `circle ${100 + i * 20},100 ${104 + i * 20},104`], `2024:06:01 10:00:0${i}`);
    return path;
  });
  execFileSync("rm", [source]);

  const sharp = join(folder, "street.jpg");
  makePhoto(sharp, ["-size", "480x360", "xc:", "+noise", "Random"], "2023:03:03 12:00:00");
  const blurry = [join(folder, "foggy.jpg"), join(folder, "shaky.jpg")];
  makePhoto(blurry[0], blurred(11, "seagreen-gold"), "2021:05:05 08:00:00");
  makePhoto(blurry[1], blurred(12, "tan-navy"), "2021:05:06 08:00:00");
  return { folder, exact, burst, sharp, blurry, digests: digestsOf(folder) };
}

function filesUnder(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

// SHA-256 of every file under the folder, by its path inside it.
export function digestsOf(folder: string): Map<string, string> {
  return new Map(filesUnder(folder).map((path) => [relative(folder, path), createHash("sha256").update(readFileSync(path)).digest("hex")]));
}
