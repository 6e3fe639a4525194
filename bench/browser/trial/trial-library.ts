// A library of a few thousand real pictures shaped like a person's: dated events in day
// folders (camera, capture time, a position for some), videos, HEIC photos, bursts of
// near-identical shots, an edit beside its original, a backup folder of byte-for-byte
// copies, screenshots of different pages of text that look alike from afar, and pages of
// contracts scanned, photographed and shown on screen that differ by a line; and a
// "card" of new photos to copy in while the app runs. Made with ImageMagick, exiftool,
// ffmpeg and heif-enc, a few tools at a time.

import { execFile } from "node:child_process";
import { copyFileSync, mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { promisify } from "node:util";

const run = promisify(execFile);

export interface TrialPhoto {
  path: string;
  taken: string; // exiftool's form, "YYYY:MM:DD HH:MM:SS"
  gps?: { lat: number; lon: number };
}

export interface TrialLibrary {
  root: string;
  card: string;
  // Files the scan should catalogue, and the card's photos, with what exiftool wrote.
  files: number;
  cardPhotos: TrialPhoto[];
  // Paths by what a person would say they are.
  backupCopies: [original: string, copy: string][];
  edits: [original: string, edit: string][];
  textPages: string[];
}

export interface TrialOptions {
  events: number;
  perEvent: number;
  cardPhotos: number;
}

const kPlaces = [
  { lat: 60.1699, lon: 24.9384 }, // Helsinki
  { lat: 35.0116, lon: 135.7681 }, // Kyoto
  { lat: 48.8566, lon: 2.3522 }, // Paris
  { lat: -33.8688, lon: 151.2093 }, // Sydney
];
const kColours = ["red", "orange", "yellow", "green", "cyan", "purple", "brown", "white", "gray", "pink"];
const kCameras = [
  ["Canon", "Canon EOS 80D"],
  ["Apple", "iPhone 13"],
  ["FUJIFILM", "X-T30"],
];

// Runs the jobs, `width` at a time.
async function pool<T>(items: T[], width: number, job: (item: T) => Promise<unknown>): Promise<void> {
  let next = 0;
  await Promise.all(
    Array.from({ length: width }, async () => {
      while (next < items.length) await job(items[next++]);
    }),
  );
}

const pad = (n: number, width = 2) => String(n).padStart(width, "0");
const exifTime = (d: Date) =>
  `${d.getUTCFullYear()}:${pad(d.getUTCMonth() + 1)}:${pad(d.getUTCDate())} ${pad(d.getUTCHours())}:${pad(d.getUTCMinutes())}:${pad(d.getUTCSeconds())}`;

// A picture of its own: plasma from a seed, in two colours of the list; every fifth
// event is of people instead: one or two faces of four (blue squares with a magenta
// mark of their own, as the synthetic face models see faces) on a pale wall.
function photoArgs(seed: number, path: string, people = false): string[] {
  if (people) {
    const marks = ["", "rectangle 0,0 10,31", "rectangle 21,0 31,31", "rectangle 0,0 31,10"];
    const draw: string[] = [];
    for (const [n, column] of [[seed % 4, 3 + (seed % 5)], [(seed + 1) % 4, 10 + (seed % 4)]].slice(0, 1 + (seed % 2))) {
      const x = column * 32;
      const y = (3 + (seed % 6)) * 32;
      draw.push("-fill", "blue", "-draw", `rectangle ${x},${y} ${x + 31},${y + 31}`);
      if (marks[n]) draw.push("-fill", "magenta", "-draw", `translate ${x},${y} ${marks[n]}`);
    }
    // A picture on the wall of its own, so that two photos of one person are no copies.
    const wall = `circle ${40 + ((seed * 53) % 560)},${40 + ((seed * 31) % 60)} ${60 + ((seed * 53) % 560)},${60 + ((seed * 31) % 60)}`;
    return ["-size", "640x480", "xc:wheat", "-fill", "darkred", "-draw", wall, "-fill", "darkgreen", "-draw", `rectangle ${(seed * 17) % 600},400 ${((seed * 17) % 600) + 40},470`, ...draw, "-quality", "92", path];
  }
  const a = kColours[seed % kColours.length];
  const b = kColours[(seed * 7 + 3) % kColours.length];
  return ["-size", "480x360", "-seed", String(seed), `plasma:${a}-${b}`, "-blur", "0x1", "-quality", "88", path];
}

// Tags for many files from one exiftool process (an argument file with -execute between
// files), far quicker than a process per file.
async function tagAll(photos: TrialPhoto[], folder: string, camera = true): Promise<void> {
  if (photos.length === 0) return;
  const lines: string[] = [];
  photos.forEach((photo, i) => {
    lines.push(`-DateTimeOriginal=${photo.taken}`, `-CreateDate=${photo.taken}`);
    if (camera) {
      const [make, model] = kCameras[i % kCameras.length];
      lines.push(`-Make=${make}`, `-Model=${model}`);
    }
    if (photo.gps) {
      lines.push(
        `-GPSLatitude=${Math.abs(photo.gps.lat)}`,
        `-GPSLatitudeRef=${photo.gps.lat < 0 ? "S" : "N"}`,
        `-GPSLongitude=${Math.abs(photo.gps.lon)}`,
        `-GPSLongitudeRef=${photo.gps.lon < 0 ? "W" : "E"}`,
      );
    }
    lines.push(photo.path, "-execute");
  });
  const args = join(folder, `.exiftool-args-${Date.now()}`);
  writeFileSync(args, lines.join("\n") + "\n");
  await run("exiftool", ["-@", args, "-common_args", "-q", "-overwrite_original"], { maxBuffer: 64 << 20 });
  await run("rm", ["-f", args]);
}

async function makeVideos(folder: string, count: number): Promise<number> {
  mkdirSync(folder, { recursive: true });
  const sources = ["testsrc", "testsrc2", "smptebars", "rgbtestsrc"];
  await pool([...Array(count).keys()], 3, (i) =>
    run("ffmpeg", [
      "-loglevel", "error", "-y", "-f", "lavfi", "-i", `${sources[i % sources.length]}=duration=${2 + (i % 3)}:size=320x240:rate=15`,
      "-pix_fmt", "yuv420p", "-metadata", `creation_time=2023-0${1 + (i % 9)}-1${i % 10}T1${i % 10}:00:00Z`,
      join(folder, `VID_${pad(i, 4)}.mp4`),
    ]),
  );
  return count;
}

async function makeHeic(folder: string, count: number): Promise<number> {
  mkdirSync(folder, { recursive: true });
  await pool([...Array(count).keys()], 3, async (i) => {
    const png = join(folder, `.heic-source-${i}.png`);
    await run("convert", ["-size", "400x300", "-seed", String(9000 + i), "plasma:green-yellow", png]);
    await run("heif-enc", ["-q", "70", "-o", join(folder, `IMG_H${pad(i, 3)}.heic`), png]);
    await run("rm", ["-f", png]);
  });
  return count;
}

// Pages of text laid out alike (a title, lines of body text), each with its own words:
// a glance sees the same grey blocks, a reader sees different pages.
async function makeTextPages(folder: string, count: number): Promise<string[]> {
  mkdirSync(folder, { recursive: true });
  const pages = [...Array(count).keys()].map((i) => join(folder, `Screenshot 2024-03-${pad(1 + (i % 28))} at 10.${pad(i % 60)}.${pad(i)}.png`));
  await pool([...pages.keys()], 3, (i) => {
    const body = Array.from({ length: 14 }, (_, line) => `Minutes ${i}: item ${line + 1} decided on ${(i * 31 + line * 7) % 97} points`).join("\n");
    return run("convert", [
      "-size", "800x600", "xc:white", "-fill", "black", "-font", "DejaVu-Sans", "-pointsize", "26", "-annotate", "+30+50", `Meeting notes ${i}`,
      "-pointsize", "17", "-annotate", "+30+100", body, pages[i],
    ]);
  });
  return pages;
}

// Clause n of a contract; version 2 says another thing in clause `other`.
function clause(n: number, version: number, other: number): string {
  const parties = ["tenant", "landlord", "agent", "guarantor"];
  const duties = ["keep", "repair", "insure", "inspect", "clean", "paint"];
  const things = ["premises", "garden", "heating", "windows", "roof", "garage", "stairs", "water supply"];
  if (version === 2 && n === other) return `${n}. Either party may end this agreement by notice in writing.`;
  return `${n}. The ${parties[n % 4]} shall ${duties[(n * 7) % 6]} the ${things[(n * 5) % 8]} at a cost of ${(n * 37) % 90 + 110} euros a year.`;
}

// Pages dense with text that differ by a line, as a person keeps them: two versions of
// each contract scanned, the same two photographed on a desk seconds apart (capture
// times in their EXIF), and a document viewer's screenshot next to one scrolled by a
// line. No two are the same page.
async function makeContractPages(folder: string, contracts: number): Promise<string[]> {
  mkdirSync(folder, { recursive: true });
  const font = "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf";
  const jobs: { path: string; args: string[] }[] = [];
  const photos: TrialPhoto[] = [];
  for (let c = 0; c < contracts; c += 1) {
    const first = 1 + c * 50;
    const text = (version: number, from = first) =>
      Array.from({ length: 50 }, (_, k) => clause(from + k, version, first + 22)).join("\n");
    for (const version of [1, 2]) {
      jobs.push({
        path: join(folder, `Contract ${c + 1} v${version} scan.jpg`),
        args: ["-size", "1240x1754", "xc:rgb(242,240,233)", "-font", font, "-fill", "#1a1a1a", "-pointsize", "22", "-interline-spacing", "4", "-annotate", "+90+120", text(version),
          "-seed", String(c * 2 + version), "-attenuate", "0.4", "+noise", "Gaussian", "-blur", "0x0.6", "-quality", "88"],
      });
      const photo = join(folder, `Contract ${c + 1} v${version} photo.jpg`);
      jobs.push({
        path: photo,
        args: ["-size", "1500x2000", "xc:#4a3c30", "(", "-size", "1240x1754", "xc:rgb(236,232,222)", "-font", font, "-fill", "#202020", "-pointsize", "22", "-interline-spacing", "4", "-annotate", "+90+120", text(version), ")",
          "-geometry", "+130+120", "-composite", "(", "-size", "1500x2000", "radial-gradient:white-#c8c8c8", ")", "-compose", "multiply", "-composite",
          "-seed", String(100 + c * 2 + version), "-attenuate", "0.3", "+noise", "Gaussian", "-quality", "90"],
      });
      photos.push({ path: photo, taken: `2024:06:${pad(1 + c)} 14:00:${pad(version * 4)}` });
    }
    for (const [name, from] of [["", first], [" scrolled", first + 1]] as const) {
      jobs.push({
        path: join(folder, `Contract ${c + 1} viewer${name}.png`),
        args: ["-size", "1240x1754", "xc:white", "-fill", "#e8e8e8", "-draw", "rectangle 0,0 1240,70", "-fill", "#606060", "-draw", "rectangle 30,22 90,48",
          "-font", font, "-fill", "#111111", "-pointsize", "22", "-interline-spacing", "4", "-annotate", "+90+120", text(1, from)],
      });
    }
  }
  await pool(jobs, 3, (job) => run("convert", [...job.args, job.path]));
  await tagAll(photos, folder);
  return jobs.map((job) => job.path);
}

export async function makeTrialLibrary(base: string, options: TrialOptions): Promise<TrialLibrary> {
  const root = join(base, "library");
  const card = join(base, "card", "DCIM", "100CANON");
  mkdirSync(root, { recursive: true });
  mkdirSync(card, { recursive: true });
  const photos: TrialPhoto[] = [];
  const start = Date.UTC(2019, 0, 5, 9);
  for (let e = 0; e < options.events; e += 1) {
    const day = new Date(start + e * 41 * 86_400_000);
    const folder = join(root, String(day.getUTCFullYear()), `${day.toISOString().slice(0, 10)} Event ${e}`);
    mkdirSync(folder, { recursive: true });
    const gps = e % 3 === 0 ? kPlaces[e % kPlaces.length] : undefined;
    for (let i = 0; i < options.perEvent; i += 1) {
      photos.push({
        path: join(folder, `IMG_${pad(e * options.perEvent + i, 5)}.jpg`),
        taken: exifTime(new Date(day.getTime() + i * 97_000)),
        gps: gps && { lat: gps.lat + i * 0.001, lon: gps.lon + i * 0.001 },
      });
    }
  }
  const ofPeople = (i: number) => Math.floor(i / options.perEvent) % 5 === 4;
  await pool([...photos.keys()], 3, (i) => run("convert", photoArgs(i + 1, photos[i].path, ofPeople(i))));

  // Bursts: the next shot a moment later, the scene moved by a few pixels.
  const bursts: TrialPhoto[] = [];
  for (let i = 5; i < photos.length; i += 97) {
    const shot = photos[i];
    bursts.push({ ...shot, path: shot.path.replace(/\.jpg$/, "_BURST2.jpg") });
  }
  await pool(bursts, 3, (b) => run("convert", [b.path.replace("_BURST2", ""), "-roll", "+4+2", "-quality", "85", b.path]));

  // Edits beside their originals: cropped and brightened, as a photo editor saves them.
  const edits: [string, string][] = [];
  for (let i = 11; i < photos.length; i += 131) edits.push([photos[i].path, photos[i].path.replace(/\.jpg$/, "-edited.jpg")]);
  await pool(edits, 3, ([from, to]) => run("convert", [from, "-crop", "400x300+40+30", "+repage", "-modulate", "115,130", to]));

  await tagAll([...photos, ...bursts, ...edits.map(([, edit], i) => ({ path: edit, taken: photos[11 + i * 131].taken }))], root);

  // A backup folder: byte-for-byte copies of one event, made after the tags.
  const backupCopies: [string, string][] = [];
  const backup = join(root, "Backup", "old laptop");
  mkdirSync(backup, { recursive: true });
  for (const photo of photos.slice(options.perEvent * 2, options.perEvent * 3)) {
    const copy = join(backup, photo.path.split("/").pop()!);
    copyFileSync(photo.path, copy);
    backupCopies.push([photo.path, copy]);
  }

  const textPages = [...(await makeTextPages(join(root, "Screenshots"), 40)), ...(await makeContractPages(join(root, "Documents"), 4))];
  const videos = await makeVideos(join(root, "Videos"), 16);
  const heic = await makeHeic(join(root, "Phone"), 16);

  // The card: one trip's photos, in Kyoto, in June 2025.
  const cardPhotos: TrialPhoto[] = [];
  const trip = Date.UTC(2025, 5, 14, 8);
  for (let i = 0; i < options.cardPhotos; i += 1) {
    cardPhotos.push({
      path: join(card, `IMG_${pad(9000 + i, 4)}.JPG`),
      taken: exifTime(new Date(trip + i * 613_000)),
      gps: { lat: 35.0116 + (i % 40) * 0.002, lon: 135.7681 + (i % 40) * 0.002 },
    });
  }
  await pool([...cardPhotos.keys()], 3, (i) => run("convert", photoArgs(50_000 + i, cardPhotos[i].path)));
  await tagAll(cardPhotos, card);

  const files = photos.length + bursts.length + edits.length + backupCopies.length + textPages.length + videos + heic;
  return { root, card: join(base, "card"), files, cardPhotos, backupCopies, edits, textPages };
}
