// Short texts built from numbers: sizes, byte counts, remaining times and the
// enrichment's wait estimate. The remaining-time and wait texts are fixed English.

import { formatDecimal } from "@/lib/i18n/locale-format";
import type { MediaItem } from "@/types/records";

// "4032x3024", with a question mark for a missing dimension.
export function sizeText(item: Pick<MediaItem, "width" | "height">): string {
  return `${item.width ?? "?"}x${item.height ?? "?"}`;
}

const kByteUnits = ["B", "KB", "MB", "GB", "TB"];

export function byteSizeText(bytes: number | null | undefined): string {
  if (bytes === null || bytes === undefined || !Number.isFinite(bytes)) return "-";
  let value = Math.max(0, bytes);
  let unit = 0;
  while (value >= 1024 && unit < kByteUnits.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const decimals = unit === 0 || value >= 100 ? 0 : value >= 10 ? 1 : 2;
  return `${formatDecimal(value, decimals)} ${kByteUnits[unit]}`;
}

// The key of a known indoor/outdoor value, or the stored value itself.
export function indoorOutdoorText(value: string | null | undefined, t: (key: string) => string): string {
  if (!value) return "";
  const lower = value.toLowerCase();
  if (lower === "indoor" || lower === "outdoor") return t(`indoorOutdoor.${lower}`);
  return value;
}

const kMinSpeed = 0.05;

// "~2m 5s left" for a job at the given speed (items per second); null when nothing
// remains or the speed is too low to tell.
export function remainingTimeText(done: number, total: number, itemsPerSec: number | null | undefined): string | null {
  const remaining = Math.max(0, total - done);
  const speed = itemsPerSec ?? NaN;
  if (remaining === 0 || !Number.isFinite(speed) || speed < kMinSpeed) return null;
  const seconds = Math.ceil(remaining / speed); // at least 1, since something remains
  if (seconds < 60) return `~${seconds}s left`;
  if (seconds < 3600) {
    const m = Math.floor(seconds / 60);
    const s = seconds % 60;
    return s === 0 ? `~${m}m left` : `~${m}m ${s}s left`;
  }
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  return m === 0 ? `~${h}h left` : `~${h}h ${m}m left`;
}

// The enrichment's expected duration in seconds: measured once a few items are done,
// else a rough eight seconds per item.
export function enrichmentEstimateSecs(done: number, total: number, itemsPerSec: number | null | undefined): number {
  if (total <= 0) return 120;
  const speed = itemsPerSec ?? NaN;
  if (done >= 5 && Number.isFinite(speed) && speed >= kMinSpeed) return Math.ceil(total / speed);
  return Math.max(1, Math.ceil(total * 8));
}

export function enrichmentWaitText(seconds: number): string {
  if (!Number.isFinite(seconds) || seconds < 0) return "Hang tight — we’ll size up the wait after a few photos.";
  if (seconds < 180) return "Should be quick — under ~3 minutes. Stretch or grab water.";
  if (seconds < 600) return "Ballpark 3–10 minutes total — perfect for a drink.";
  if (seconds < 3000) return "Likely 10–50 minutes — enough for a TV episode.";
  if (seconds < 9600) return "Could be ~50 minutes to a couple of hours — worth a full movie.";
  return "This may take many hours — a nap or an overnight run is reasonable.";
}
