// The clean-up screen's figures and texts: what each kind of group can free, the
// sizes as the cards show them, the keeper's line, and where saved keepers go.

import { keeperOf, recoverableBytes, recoverableBytesOfGroups, type KeeperMap } from "@/lib/duplicate-keepers";
import { leadingDate } from "@/lib/dates";
import { byteSizeText } from "@/lib/format";
import type { CleanupHubStats, DuplicateGroup, MediaItem, SortPlanEntry } from "@/types/records";
import { formatDecimal, formatNumber } from "@/lib/i18n/locale-format";
import { shortDate } from "@/lib/short-date";

type T = (key: string, values?: Record<string, unknown>) => string;

export const kDuplicateReasons = ["exact_duplicate", "near_duplicate", "burst"] as const;
export type DuplicateReason = (typeof kDuplicateReasons)[number];

export interface ReasonFigures {
  groups: number;
  bytes: number;
}

export interface HubSummary {
  byReason: Record<DuplicateReason, ReasonFigures>;
  blurry: { count: number; bytes: number };
  largeVideo: { count: number; bytes: number };
  totalBytes: number;
}

export const kNoHubStats: CleanupHubStats = { blurryCount: 0, blurryBytes: 0, largeVideoCount: 0, largeVideoBytes: 0 };

export function hubSummary(groups: DuplicateGroup[], keepers: KeeperMap, hub: CleanupHubStats): HubSummary {
  const byReason = Object.fromEntries(kDuplicateReasons.map((r) => [r, { groups: 0, bytes: 0 }])) as Record<
    DuplicateReason,
    ReasonFigures
  >;
  for (const group of groups) {
    const bytes = recoverableBytes(group, keeperOf(group, keepers));
    const figures = byReason[group.reason as DuplicateReason];
    if (figures) {
      figures.groups += 1;
      figures.bytes += bytes;
    }
  }
  return {
    byReason,
    blurry: { count: hub.blurryCount, bytes: hub.blurryBytes },
    largeVideo: { count: hub.largeVideoCount, bytes: hub.largeVideoBytes },
    totalBytes: recoverableBytesOfGroups(groups, keepers),
  };
}

const kMiB = 1024 ** 2;
const kGiB = 1024 ** 3;

// "—" for nothing; under a tenth of a gigabyte in megabytes, else in gigabytes.
export function cleanupSizeText(bytes: number): string {
  if (!(bytes > 0)) return "—";
  if (bytes < 0.1 * kGiB) return `${formatDecimal(bytes / kMiB, 1)} MB`;
  return `${formatDecimal(bytes / kGiB, 1)} GB`;
}

// The "Space to recover" figure: the keepers-aware total when there is one, else the
// groups' own total; a total under a tenth of a gigabyte reads in megabytes, not as
// "0.0 GB".
export function spaceToRecoverText(storageToRecoverGb: number, totalBytes: number): string {
  return cleanupSizeText(storageToRecoverGb > 0 ? storageToRecoverGb * kGiB : totalBytes);
}

// The groups the page walks through: the exact copies, or every group when there is
// no exact copy.
export function walkThroughGroups(groups: DuplicateGroup[]): DuplicateGroup[] {
  const exact = groups.filter((g) => g.reason === "exact_duplicate");
  return exact.length > 0 ? exact : groups;
}

// The groups of the walk-through still to review: those holding no item of a group the
// user kept or skipped in this visit. A group the analysis found again after its extras
// were archived (its keeper and favourites left) counts as reviewed, not as new.
export function pendingGroups(groups: DuplicateGroup[], reviewedItemIds: ReadonlySet<number>): DuplicateGroup[] {
  return groups.filter((group) => !group.items.some((item) => reviewedItemIds.has(item.id)));
}

// The share of the visit's groups reviewed: of those reviewed and those still pending.
export function reviewedPercent(reviewed: number, pending: number): number {
  const total = reviewed + pending;
  return total > 0 ? Math.min(100, Math.round((reviewed / total) * 100)) : 0;
}

// The folder a file lies in ("/" for a file at the top), from its Linux path.
export function folderOf(filePath: string): string {
  const slash = filePath.lastIndexOf("/");
  return slash > 0 ? filePath.slice(0, slash) : "/";
}

// The folder as a card shows it: its last two names ("Backup/Old laptop 2016"), enough
// to tell a dated event folder from a backup or a messenger's folder; the whole path
// goes in the card's tooltip.
export function shortFolder(filePath: string): string {
  const names = folderOf(filePath).split("/").filter((name) => name !== "");
  if (names.length === 0) return "/";
  return names.length > 2 ? `…/${names.slice(-2).join("/")}` : `/${names.join("/")}`;
}

function extensionOf(fileName: string): string {
  const dot = fileName.lastIndexOf(".");
  return dot > 0 && dot < fileName.length - 1 ? fileName.slice(dot + 1).toUpperCase() : "JPG";
}

function megapixelText(width: number, height: number): string {
  const mp = (width * height) / 1_000_000;
  // Whole megapixels, as cameras state them; a small picture keeps one decimal.
  return `${mp >= 1 ? formatNumber(Math.round(mp)) : formatDecimal(mp, 1)} MP`;
}

// "12 MP · JPG · 2.40 MB · May 1, 2024": megapixels when both dimensions are known, the
// file type, the size and the capture date.
export function keeperLine(item: MediaItem, locale?: string): string {
  const parts: string[] = [];
  if (item.width && item.height) parts.push(megapixelText(item.width, item.height));
  parts.push(extensionOf(item.fileName));
  parts.push(byteSizeText(item.fileSize));
  const date = leadingDate(item.capturedAt);
  if (date) {
    parts.push(shortDate(date, locale));
  }
  return parts.join(" · ");
}

export function reasonTitle(reason: string, t: T): string {
  return t(`cleanup.groupReason.${reason}`, { defaultValue: reason.replace(/_/g, " ") });
}

// The badge of how alike a group's members are, as the core judged it.
export function confidenceText(confidence: string, t: T): string {
  return t(`cleanup.confidence.${confidence}`, { defaultValue: t("cleanup.confidence.low") });
}

// "Finding similar shots… (3/120)": the phase's text (an unknown phase as sent) and the
// count while there is a total.
export function phaseText(progress: { phase: string; current: number; total: number }, t: T): string {
  const phase = t(`duplicates.analyzePhase.${progress.phase}`, { defaultValue: progress.phase });
  return progress.total > 0 ? `${phase} (${formatNumber(progress.current)}/${formatNumber(progress.total)})` : phase;
}

// A keeper's copy inside the destination: trailing slashes dropped, joined with a
// slash. A backslash is part of a name on Linux, never a separator.
export function keeperTarget(destination: string, fileName: string): string {
  const base = destination.replace(/\/+$/, "");
  if (base === "") return destination.startsWith("/") ? `/${fileName}` : fileName;
  return `${base}/${fileName}`;
}

// One copy entry per keeper of the given groups; a keeper shared by two groups is
// copied once.
export function keeperEntries(groups: DuplicateGroup[], keepers: KeeperMap, destination: string): SortPlanEntry[] {
  const seen = new Set<number>();
  const entries: SortPlanEntry[] = [];
  for (const group of groups) {
    const keeperId = keeperOf(group, keepers);
    const keeper = group.items.find((item) => item.id === keeperId);
    if (!keeper || seen.has(keeper.id)) continue;
    seen.add(keeper.id);
    entries.push({ fromPath: keeper.filePath, toPath: keeperTarget(destination, keeper.fileName), action: "copy" });
  }
  return entries;
}
