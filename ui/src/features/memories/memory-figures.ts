// The memories screen's counters and its detail column's small texts.

import type { CalendarBounds, MediaItem, PersonSummary } from "@/types/records";
import type { BucketKind, MemoryBucket } from "./buckets";

export function yearsCovered(bounds: CalendarBounds | null): number {
  const first = Number(bounds?.min?.slice(0, 4));
  const last = Number(bounds?.max?.slice(0, 4));
  if (!bounds?.min || !bounds?.max || !Number.isFinite(first) || !Number.isFinite(last)) return 0;
  return Math.max(1, last - first + 1);
}

const kTypeKeys: Record<BucketKind, string> = {
  places: "memoriesScreen.typePlace",
  moments: "memoriesScreen.typeMoment",
  trips: "memoriesScreen.typeTrip",
  events: "memoriesScreen.typeEvent",
  timeline: "memoriesScreen.typeMemory",
};

// The text key of a bucket's type ("Place", "Memory" for a month's bucket).
export function bucketTypeKey(kind: BucketKind): string {
  return kTypeKeys[kind];
}

// The people line of a bucket: "-" when its items show no face; else the first four
// people of the library, or "N faces detected" (`facesDetected`, in the interface's
// language) while nobody is named.
export function bucketPeopleText(
  bucket: Pick<MemoryBucket, "itemCount" | "faces">,
  people: PersonSummary[],
  facesDetected: (count: number) => string,
): string {
  const faces = bucket.faces;
  if (bucket.itemCount === 0 || faces <= 0) return "-";
  if (people.length === 0) return facesDetected(faces);
  return people
    .slice(0, 4)
    .map((p) => p.displayName)
    .join(", ");
}

export interface BucketTag {
  // A scene label, or null for the indoor/outdoor tag.
  slug: string | null;
  text: string;
  highlighted: boolean;
}

const kHighlightedTags = new Set(["travel", "family", "outdoor", "spring"]);
const kMaxTags = 6;

// The bucket's labels, then (except for places) whether its media were taken indoors
// or outdoors, six at most.
export function bucketTags(
  bucket: MemoryBucket,
  items: Pick<MediaItem, "indoorOutdoor">[],
  names: { label: (slug: string) => string; indoor: string; outdoor: string },
): BucketTag[] {
  const tags: BucketTag[] = bucket.tagSlugs.map((slug) => ({ slug, text: names.label(slug), highlighted: kHighlightedTags.has(slug) }));
  if (bucket.kind !== "places") {
    const io = items.map((item) => (item.indoorOutdoor ?? "").trim()).find((value) => value !== "");
    if (io !== undefined) {
      const indoor = io.toLowerCase() === "indoor";
      tags.push({ slug: null, text: indoor ? names.indoor : names.outdoor, highlighted: !indoor });
    }
  }
  return tags.slice(0, kMaxTags);
}

// Timeline buckets in sections by month (newest first; ten per section); the other
// kinds in one section of fifteen.
export function bucketSections(kind: BucketKind, buckets: MemoryBucket[]): { monthKey: string | null; buckets: MemoryBucket[] }[] {
  if (kind !== "timeline") return buckets.length === 0 ? [] : [{ monthKey: null, buckets: buckets.slice(0, 15) }];
  const sections: { monthKey: string | null; buckets: MemoryBucket[] }[] = [];
  for (const bucket of buckets) {
    const last = sections[sections.length - 1];
    if (last && last.monthKey === bucket.monthKey) {
      if (last.buckets.length < 10) last.buckets.push(bucket);
    } else sections.push({ monthKey: bucket.monthKey, buckets: [bucket] });
  }
  return sections;
}
