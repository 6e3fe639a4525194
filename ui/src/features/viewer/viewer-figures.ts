// Small rules of the viewer, kept apart so they can be checked without a page.

import { byteSizeText, sizeText } from "@/lib/format";
import { formatDay, formatMoment, formatWallClock } from "@/lib/i18n/locale-format";
import type { CaptureTime, MediaItem } from "@/types/records";

// Seconds between filmstrip frames: an eighth of the video, between 0.5 and 12 s (a
// video of unknown length counts as 24 s).
export function filmstripEverySecs(durationSecs: number | null | undefined): number {
  const duration = durationSecs !== null && durationSecs !== undefined && durationSecs > 0 ? durationSecs : 24;
  return Math.max(0.5, Math.min(12, duration / 8));
}

// "4032x3024 | 2.10 MB | 14 Jul 2023, 09:30" with the capture time as `when` reads it.
export function headerLine(item: MediaItem, when: string): string {
  return [sizeText(item), byteSizeText(item.fileSize), when].join(" | ");
}

const kDateAndTime: Intl.DateTimeFormatOptions = { year: "numeric", month: "short", day: "numeric", hour: "2-digit", minute: "2-digit" };

// When the item was taken, in the interface language. A camera's clock time reads as
// its digits say, followed by the zone the camera wrote ("UTC+02:00") and by no zone
// name when it wrote none: the camera's zone is not known, and the viewer's would be
// wrong. A moment in UTC (a file's time, a video's recording time) reads in the
// viewer's own zone, named. Until the core has said which it is (`time` null), the
// day alone, which is right either way. Null when there is no readable time.
export function captureTimeText(capturedAt: string | null | undefined, time: CaptureTime | null, language?: string): string | null {
  if (!capturedAt) return null;
  if (!time || time.capturedAt !== capturedAt) {
    return /^\d{4}-\d{2}-\d{2}/.test(capturedAt) ? formatDay(capturedAt, { year: "numeric", month: "short", day: "numeric" }, language) : null;
  }
  if (time.clock === "camera") {
    const shown = formatWallClock(capturedAt, kDateAndTime, language);
    if (shown === null) return null;
    return time.offset ? `${shown} (UTC${time.offset})` : shown;
  }
  const moment = new Date(capturedAt);
  if (Number.isNaN(moment.getTime())) return null;
  return formatMoment(moment, { ...kDateAndTime, timeZoneName: "short" }, language);
}

// The percentage a scene-label score shows, or null below 2 %.
export function scorePercent(score: number): number | null {
  return score > 0.02 ? Math.round(score * 100) : null;
}

// Whether a typed tag is already on the item (compared trimmed and without case).
export function hasTag(values: string[], candidate: string): boolean {
  const wanted = candidate.trim().toLowerCase();
  return values.some((v) => v.trim().toLowerCase() === wanted);
}
