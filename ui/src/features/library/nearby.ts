import type { MediaItem } from "@/types/records";

const kNearby = 3;

// Up to three other items of the same capture month, else the first three others.
export function nearbyItems(items: MediaItem[], selected: MediaItem | null): MediaItem[] {
  if (!selected) return [];
  const others = items.filter((item) => item.id !== selected.id);
  const month = selected.capturedAt && selected.capturedAt.length >= 7 ? selected.capturedAt.slice(0, 7) : null;
  if (month === null) return others.slice(0, kNearby);
  return others.filter((item) => item.capturedAt?.slice(0, 7) === month).slice(0, kNearby);
}
