// A small generated photo library: a few JPEGs made with ImageMagick, each with its
// own capture time, in a fresh folder.

import { execFileSync } from "node:child_process";
import { mkdirSync } from "node:fs";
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

interface PhotoSpec {
  path: string;
  size: string;
  fill: string;
  taken?: string;
  gps?: { lat: number; lon: number };
}

// The screens' library: photos in year folders and one directly in the library
// folder, one without a capture date, and a short video.
const kScreensPhotos: PhotoSpec[] = [
  { path: "2023/harbour.jpg", size: "320x240", fill: "xc:steelblue", taken: "2023:07:14 09:30:00", gps: { lat: 60.1699, lon: 24.9384 } },
  { path: "2024/forest.jpg", size: "320x240", fill: "xc:darkgreen", taken: "2024:01:02 12:00:00" },
  { path: "2024/sunset.jpg", size: "240x320", fill: "gradient:orange-purple", taken: "2024:05:20 20:45:00" },
  { path: "2024/beach.jpg", size: "320x200", fill: "gradient:khaki-skyblue", taken: "2024:05:21 11:15:00" },
  { path: "loose.jpg", size: "200x200", fill: "xc:firebrick", taken: "2022:03:03 08:00:00" },
  { path: "undated.jpg", size: "200x150", fill: "xc:slategray" },
];

export interface ScreensLibrary {
  folder: string;
  photos: string[];
  video: string;
  count: number;
}

export async function makeScreensLibrary(): Promise<ScreensLibrary> {
  const folder = await mkdtemp(join(tmpdir(), "sorvi-e2e-screens-"));
  mkdirSync(join(folder, "2023"));
  mkdirSync(join(folder, "2024"));
  for (const photo of kScreensPhotos) {
    const path = join(folder, photo.path);
    execFileSync("convert", ["-size", photo.size, photo.fill, path]);
    const tags = ["-q", "-overwrite_original"];
    if (photo.taken) tags.push(`-DateTimeOriginal=${photo.taken}`);
    if (photo.gps) {
      tags.push(`-GPSLatitude=${photo.gps.lat}`, "-GPSLatitudeRef=N", `-GPSLongitude=${photo.gps.lon}`, "-GPSLongitudeRef=E");
    }
    if (tags.length > 2) execFileSync("exiftool", [...tags, path]);
  }
  const video = join(folder, "2024", "clip.mp4");
  execFileSync("ffmpeg", ["-loglevel", "error", "-f", "lavfi", "-i", "testsrc=duration=2:size=160x120:rate=10", "-pix_fmt", "yuv420p", video]);
  return { folder, photos: kScreensPhotos.map((p) => join(folder, p.path)), video, count: kScreensPhotos.length + 1 };
}

// Fixed dates for the screens library's two files a scan dates by their modification
// time, so it spans 2022-03-03 to 2024-08-02 whatever day the suite runs: the clip
// dated as its container's recording time would date it, the undated photo by nothing
// but its file.
export const kScreensDatesSql = `
UPDATE media_items SET captured_at = '2024-08-02T10:00:00+00:00', dated_by_file_time = 0 WHERE file_name = 'clip.mp4';
UPDATE media_items SET captured_at = NULL, modified_at = '2024-09-20T10:00:00+00:00' WHERE file_name = 'undated.jpg';
`;
