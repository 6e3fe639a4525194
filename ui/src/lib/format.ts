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

type Words = (key: string, values?: Record<string, unknown>) => string;

// "~2m 5s left" for a job at the given speed (items per second), in the words `t`
// gives; null when nothing remains or the speed is too low to tell.
export function remainingTimeText(done: number, total: number, itemsPerSec: number | null | undefined, t: Words): string | null {
  const remaining = Math.max(0, total - done);
  const speed = itemsPerSec ?? NaN;
  if (remaining === 0 || !Number.isFinite(speed) || speed < kMinSpeed) return null;
  const seconds = Math.ceil(remaining / speed); // at least 1, since something remains
  if (seconds < 60) return t("jobTime.secondsLeft", { s: seconds });
  if (seconds < 3600) {
    const m = Math.floor(seconds / 60);
    const s = seconds % 60;
    return s === 0 ? t("jobTime.minutesLeft", { m }) : t("jobTime.minutesSecondsLeft", { m, s });
  }
  const h = Math.floor(seconds / 3600);
  const m = Math.floor((seconds % 3600) / 60);
  return m === 0 ? t("jobTime.hoursLeft", { h }) : t("jobTime.hoursMinutesLeft", { h, m });
}

// The enrichment's expected duration in seconds: measured once a few items are done,
// else a rough eight seconds per item.
export function enrichmentEstimateSecs(done: number, total: number, itemsPerSec: number | null | undefined): number {
  if (total <= 0) return 120;
  const speed = itemsPerSec ?? NaN;
  if (done >= 5 && Number.isFinite(speed) && speed >= kMinSpeed) return Math.ceil(total / speed);
  return Math.max(1, Math.ceil(total * 8));
}

// How long the enrichment will take, in words `t` gives.
export function enrichmentWaitText(seconds: number, t: Words): string {
  if (!Number.isFinite(seconds) || seconds < 0) return t("jobTime.waitUnknown");
  if (seconds < 180) return t("jobTime.waitQuick");
  if (seconds < 600) return t("jobTime.waitDrink");
  if (seconds < 3000) return t("jobTime.waitEpisode");
  if (seconds < 9600) return t("jobTime.waitMovie");
  return t("jobTime.waitOvernight");
}
