// Reading an item's quality scores for badges and labels.

import { formatDecimal } from "@/lib/i18n/locale-format";
import type { MediaItem } from "@/types/records";

// A blur score with one decimal, or "-" when there is none.
export function blurScoreText(score: number | null | undefined): string {
  return typeof score === "number" && Number.isFinite(score) ? formatDecimal(score, 1) : "-";
}

// Sharpness words of the details panel: "Sharp" from 5, "OK" from 3, else "Soft".
export function qualityKey(blurScore: number | null | undefined): string | null {
  if (blurScore === null || blurScore === undefined || !Number.isFinite(blurScore)) return null;
  if (blurScore >= 5) return "details.qualitySharp";
  if (blurScore >= 3) return "details.qualityOk";
  return "details.qualitySoft";
}

// The core writes aesthetic scores between 3.5 and 9.5; a score on the 0..1 scale is
// taken as it is, so both kinds of rows read on one scale.
const kAestheticLow = 3.5;
const kAestheticHigh = 9.5;

export function aestheticUnit(score: number | null | undefined): number | null {
  if (score === null || score === undefined || !Number.isFinite(score)) return null;
  if (score <= 1) return Math.max(0, score);
  return Math.min(1, Math.max(0, (score - kAestheticLow) / (kAestheticHigh - kAestheticLow)));
}

// A strong pick: pleasing (at least 0.55 on the unit scale) and sharp (blur score 4+).
export function isStrongPick(item: Pick<MediaItem, "aestheticScore" | "blurScore">): boolean {
  const aesthetic = aestheticUnit(item.aestheticScore);
  const blur = item.blurScore;
  return aesthetic !== null && aesthetic >= 0.55 && blur !== null && blur !== undefined && blur >= 4;
}
