// The memory capsule's rules, apart from the page: date texts, tag filtering and
// editing, suggestions, the people line and the strip's window. Dates are read from
// the catalogue's texts and formatted in UTC, so no time zone moves a day.

import { leadingDate } from "@/lib/dates";
import { compareText, formatDay, formatMoment } from "@/lib/i18n/locale-format";
import { aestheticUnit } from "@/lib/quality";
import { sceneLabels } from "@/lib/scene-labels";
import type { FaceRecord, ManualPersonLink, MediaItem } from "@/types/records";
import { shortDate } from "@/lib/short-date";

export const kMaxSceneLabels = 24;
export const kMaxTagSuggestions = 36;
export const kStripSlot = 164;
export const kStripExtraSlots = 6;

// The "YYYY-MM-DD" a capture time starts with, or null.
export function captureDay(capturedAt: string | null | undefined): string | null {
  return leadingDate(capturedAt) ? (capturedAt as string).slice(0, 10) : null;
}

// The first and last capture day of the items, joined by " - " (one day once), or "".
export function capsuleDateRange(items: Pick<MediaItem, "capturedAt">[], locale?: string): string {
  const days = items.map((item) => captureDay(item.capturedAt)).filter((d): d is string => d !== null).sort();
  if (days.length === 0) return "";
  const first = days[0];
  const last = days[days.length - 1];
  return first === last ? shortDate(first, locale) : `${shortDate(first, locale)} - ${shortDate(last, locale)}`;
}

export function daysRevisited(items: Pick<MediaItem, "capturedAt">[]): number {
  return new Set(items.map((item) => captureDay(item.capturedAt)).filter((d) => d !== null)).size;
}

// "Friday, May 3, 2024", or null without a capture day.
export function longDateText(capturedAt: string | null | undefined, locale?: string): string | null {
  const day = captureDay(capturedAt);
  if (!day) return null;
  return formatDay(day, { weekday: "long", month: "long", day: "numeric", year: "numeric" }, locale);
}

// The capture time's hour and minute as written ("10:05"), or null.
export function clockText(capturedAt: string | null | undefined, locale?: string): string | null {
  const match = /^\d{4}-\d{2}-\d{2}[T ](\d{2}):(\d{2})/.exec(capturedAt ?? "");
  if (!match) return null;
  const hours = Number(match[1]);
  const minutes = Number(match[2]);
  if (hours > 23 || minutes > 59) return null;
  return formatMoment(new Date(Date.UTC(2000, 0, 1, hours, minutes)), { hour: "2-digit", minute: "2-digit", timeZone: "UTC" }, locale);
}

export function cameraText(item: Pick<MediaItem, "cameraMake" | "cameraModel" | "lens">): string | null {
  const body = [item.cameraMake, item.cameraModel].map((p) => (p ?? "").trim()).filter((p) => p !== "").join(" ");
  if (body !== "") return body;
  const lens = (item.lens ?? "").trim();
  return lens === "" ? null : lens;
}

// "Image feel" as a percentage of the aesthetic score read on a 0..1 scale, or null.
export function resonancePercent(aestheticScore: number | null | undefined): number | null {
  const unit = aestheticUnit(aestheticScore);
  return unit === null ? null : Math.round(unit * 100);
}

const sameLabel = (a: string, b: string) => a.trim().toLowerCase() === b.trim().toLowerCase();

export function labelsOf(item: Pick<MediaItem, "sceneTags">): string[] {
  return sceneLabels(item.sceneTags).map((l) => l.label);
}

export function carriesLabel(item: Pick<MediaItem, "sceneTags">, tag: string): boolean {
  return labelsOf(item).some((label) => sameLabel(label, tag));
}

// The labels to save after adding one, or null when nothing is to be added: a blank
// label, one the item has (without case), or an item that has the most it can hold.
export function labelsWith(labels: string[], label: string): string[] | null {
  const trimmed = label.trim();
  if (trimmed === "" || labels.length >= kMaxSceneLabels || labels.some((l) => sameLabel(l, trimmed))) return null;
  return [...labels, trimmed];
}

export function labelsWithout(labels: string[], label: string): string[] {
  return labels.filter((l) => !sameLabel(l, label));
}

const byNameWithoutCase = (a: string, b: string) => compareText(a, b, "base");

// Labels offered while typing: those of the capsule's items and of the taxonomy,
// sorted without case or accents, containing the typed text.
export function tagSuggestions(pool: Iterable<string>, typed: string): string[] {
  const wanted = typed.trim().toLowerCase();
  const distinct = new Map<string, string>();
  for (const label of pool) {
    const trimmed = label.trim();
    if (trimmed !== "" && !distinct.has(trimmed.toLowerCase())) distinct.set(trimmed.toLowerCase(), trimmed);
  }
  return [...distinct.values()]
    .filter((label) => label.toLowerCase().includes(wanted))
    .sort(byNameWithoutCase)
    .slice(0, kMaxTagSuggestions);
}

export interface PeopleLine {
  // How many people the item holds: its faces plus manual links (else its face count).
  count: number;
  names: string[];
  unnamedFaces: number;
}

// The people of one item: named faces and people linked by hand (each name once,
// sorted without case or accents) and the number of faces nobody has named.
export function peopleLine(faces: FaceRecord[], links: ManualPersonLink[], faceCount: number): PeopleLine {
  const names = new Map<string, string>();
  const facePeople = new Set<number>();
  for (const face of faces) {
    if (face.personId !== null) facePeople.add(face.personId);
    const name = (face.personName ?? "").trim();
    if (name !== "") names.set(name.toLowerCase(), name);
  }
  for (const link of links) {
    const name = link.displayName.trim();
    if (!facePeople.has(link.personId) && name !== "") names.set(name.toLowerCase(), name);
  }
  const total = faces.length + links.length;
  return {
    count: total > 0 ? total : faceCount,
    names: [...names.values()].sort(byNameWithoutCase),
    unnamedFaces: faces.filter((f) => (f.personName ?? "").trim() === "").length,
  };
}

// The strip slots to render for a scroll position: the visible ones and a few more on
// each side, as [start, end).
export function stripWindow(
  scrollLeft: number,
  viewportWidth: number,
  count: number,
  slot = kStripSlot,
  extra = kStripExtraSlots,
): { start: number; end: number } {
  if (count <= 0) return { start: 0, end: 0 };
  const firstVisible = Math.floor(Math.max(0, scrollLeft) / slot);
  const lastVisible = Math.ceil((Math.max(0, scrollLeft) + Math.max(0, viewportWidth)) / slot);
  return { start: Math.max(0, firstVisible - extra), end: Math.min(count, Math.max(lastVisible, firstVisible + 1) + extra) };
}

// The scroll position that puts a slot in the middle of the strip.
export function centredScrollLeft(index: number, viewportWidth: number, count: number, slot = kStripSlot): number {
  const max = Math.max(0, count * slot - viewportWidth);
  return Math.min(max, Math.max(0, index * slot + slot / 2 - viewportWidth / 2));
}
