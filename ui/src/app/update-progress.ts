import type { UpdateProgress } from "@/types/records";

// The percent the update notice shows while downloading: 0 until the length is known,
// and never 100 before the install has finished.
export function downloadPercent(progress: UpdateProgress): number {
  if (progress.total === null || !(progress.total > 0)) return 0;
  return Math.min(99, Math.round((progress.downloaded / progress.total) * 100));
}
