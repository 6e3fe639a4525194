// The export's rules: how each scope rewrites the criteria, what a build is asked for,
// the plan's counts, folder tree and size estimate, and the preset text.

import type { CollisionStrategy } from "@/lib/collision";
import { isFilterActive } from "@/lib/media-filter";
import type { MediaFilter, MediaItem, MediaTotals, PersonSummary, SortPlanEntry } from "@/types/records";
import { compareText, formatDecimal, formatNumber } from "@/lib/i18n/locale-format";

export type ScopeTab = "all" | "person" | "daterange" | "place" | "moment" | "selected";
export const kScopeTabs: ScopeTab[] = ["all", "person", "daterange", "place", "moment", "selected"];

// How the last real export or dry run went; destination is the folder it wrote to.
// xmpSkipped: copies that got no sidecar, since a file of its name stood there.
export interface ExportOutcome {
  copied: number;
  skipped: number;
  // Files that stood where a copy went, moved into the archive (the overwrite rule).
  movedAside: number;
  dryRun: boolean;
  xmpWritten?: number;
  xmpSkipped?: number;
  destination: string;
}

export interface ScopeContext {
  people: PersonSummary[];
  smartLabelSlugs: string[];
  today: Date;
}

const pad = (n: number) => String(n).padStart(2, "0");
export const localDateText = (d: Date) => `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}`;

function without(filter: MediaFilter, keys: (keyof MediaFilter)[]): MediaFilter {
  const copy = { ...filter };
  for (const key of keys) delete copy[key];
  return copy;
}

const kPersonKeys: (keyof MediaFilter)[] = ["personId", "personIds"];
const kDateKeys: (keyof MediaFilter)[] = ["capturedAfter", "capturedBefore"];

// The criteria after choosing a scope: each scope keeps what it is about and drops the
// others' conditions; a scope with nothing of its own set starts from a sensible value.
export function criteriaForScope(scope: ScopeTab, criteria: MediaFilter, ctx: ScopeContext): MediaFilter {
  switch (scope) {
    case "all":
      return {};
    case "person": {
      const ids = criteria.personIds?.length
        ? criteria.personIds
        : criteria.personId != null
          ? [criteria.personId]
          : ctx.people[0]
            ? [ctx.people[0].id]
            : null;
      const next = without(criteria, [...kPersonKeys, ...kDateKeys, "smartLabel", "userTag"]);
      if (ids) next.personIds = ids;
      return next;
    }
    case "daterange": {
      const next = without(criteria, [...kPersonKeys, "smartLabel", "userTag"]);
      const year = ctx.today.getFullYear();
      next.capturedAfter = criteria.capturedAfter || `${year}-01-01`;
      next.capturedBefore = criteria.capturedBefore || `${year}-12-31`;
      return next;
    }
    case "place": {
      const next = without(criteria, [...kPersonKeys, ...kDateKeys, "smartLabel"]);
      next.userTag = criteria.userTag ?? "";
      return next;
    }
    case "moment": {
      const next = without(criteria, [...kPersonKeys, ...kDateKeys, "userTag"]);
      const label = criteria.smartLabel || ctx.smartLabelSlugs[0];
      if (label) next.smartLabel = label;
      return next;
    }
    case "selected":
      return criteria;
  }
}

// The people choice: one person in or out; the ids kept sorted, none left drops it.
export function togglePerson(criteria: MediaFilter, personId: number): MediaFilter {
  const current = new Set(criteria.personIds ?? []);
  if (current.has(personId)) current.delete(personId);
  else current.add(personId);
  const next = without(criteria, kPersonKeys);
  if (current.size > 0) next.personIds = [...current].sort((a, b) => a - b);
  return next;
}

// What a build is asked for: the selected items on the "selected" scope, never a
// selection left over on any other.
export function buildCriteria(scope: ScopeTab, criteria: MediaFilter, selectedIds: number[]): MediaFilter {
  const rest = without(criteria, ["idIn"]);
  return scope === "selected" ? { ...rest, idIn: selectedIds } : rest;
}

export function criteriaHoldCondition(criteria: MediaFilter): boolean {
  return isFilterActive(criteria);
}

// The next Saturday after today (a week ahead on a Saturday) and the Sunday after it.
export function upcomingWeekend(today: Date): { from: string; to: string } {
  const ahead = (6 - today.getDay() + 7) % 7 || 7;
  const saturday = new Date(today.getFullYear(), today.getMonth(), today.getDate() + ahead);
  const sunday = new Date(saturday.getFullYear(), saturday.getMonth(), saturday.getDate() + 1);
  return { from: localDateText(saturday), to: localDateText(sunday) };
}

const kVideoExtensions = /\.(mp4|mov|mkv|avi|webm|m4v|wmv)$/i;

export function isVideoPath(path: string): boolean {
  return kVideoExtensions.test(path);
}

export function planCounts(plan: SortPlanEntry[]): { files: number; videos: number; photos: number } {
  const videos = plan.filter((entry) => isVideoPath(entry.fromPath)).length;
  return { files: plan.length, videos, photos: plan.length - videos };
}

export interface TreeFolder {
  name: string;
  // Files anywhere below the folder.
  count: number;
  folders: TreeFolder[];
  // The folder's own files, in plan order.
  files: string[];
}

// The plan's targets as a folder tree, below the destination when they lie inside it;
// folders in the language's order of their names. Paths are Linux paths: a slash
// separates folders, while a backslash or a blank at either end belongs to a name.
export function planTree(plan: SortPlanEntry[], destination = ""): TreeFolder {
  const root: TreeFolder = { name: "", count: 0, folders: [], files: [] };
  const index = new Map<TreeFolder, Map<string, TreeFolder>>();
  const base = destination.replace(/\/+$/, "");
  for (const entry of plan) {
    const target = entry.toPath;
    const inside = base !== "" && target.startsWith(`${base}/`) ? target.slice(base.length + 1) : target;
    const segments = inside.split("/").filter((s) => s !== "");
    const file = segments.pop();
    if (file === undefined) continue;
    let folder = root;
    root.count += 1;
    for (const name of segments) {
      const children = index.get(folder) ?? new Map<string, TreeFolder>();
      index.set(folder, children);
      let child = children.get(name);
      if (!child) {
        child = { name, count: 0, folders: [], files: [] };
        children.set(name, child);
        folder.folders.push(child);
      }
      child.count += 1;
      folder = child;
    }
    folder.files.push(file);
  }
  const sort = (folder: TreeFolder) => {
    folder.folders.sort((a, b) => compareText(a.name, b.name));
    folder.folders.forEach(sort);
  };
  sort(root);
  return root;
}

// What the catalogue says of a plan's sources, asked with the criteria the plan was
// built from: what they weigh, and the first of them with a thumbnail, in plan order.
export interface PlanSources {
  totals: MediaTotals;
  previews: MediaItem[];
}

const kUnknownSourceBytes = 3 * 1024 * 1024;
export const kPlanPreviews = 4;

// The plan's size from the catalogue's sizes of all its sources; a source of unknown
// size counts as 3 MiB.
export function estimatedBytes(totals: MediaTotals): number {
  return totals.totalBytes + Math.max(0, totals.count - totals.sizedCount) * kUnknownSourceBytes;
}

// "-" without a plan, or while the catalogue's figures are not known.
export function estimatedSizeText(plan: SortPlanEntry[], sources: PlanSources | null): string {
  if (plan.length === 0 || !sources) return "-";
  const bytes = estimatedBytes(sources.totals);
  if (bytes >= 1024 ** 3) return `${formatDecimal(bytes / 1024 ** 3, 1)} GB`;
  return `${formatNumber(Math.round(bytes / 1024 ** 2))} MB`;
}

// The action of a sidecar the core wrote beside a placed file.
const kSidecarAction = "sidecar";

const isSidecar = (op: unknown) => (op as SortPlanEntry | null)?.action === kSidecarAction;

// The list an apply answer holds, or null when it holds none.
function answerList(answer: string): unknown[] | null {
  try {
    const parsed: unknown = JSON.parse(answer);
    return Array.isArray(parsed) ? parsed : null;
  } catch {
    return null;
  }
}

export interface AppliedCounts {
  // Every operation the answer lists, the sidecars written beside them not counted.
  operations: number;
  copied: number;
  movedAside: number;
}

// The action of a file that stood at a copy's place, moved into the archive (the
// overwrite rule).
const kAsideAction = "aside";

// What an apply answer did, told apart: copies made, and files moved aside. Sidecars are
// counted apart (sidecarCounts). An answer that lists nothing readable counts the plan
// as copied.
export function appliedCounts(answer: string, planLength: number): AppliedCounts {
  const list = answerList(answer);
  if (list === null) return { operations: planLength, copied: planLength, movedAside: 0 };
  const ops = list.filter((op) => !isSidecar(op)) as Partial<SortPlanEntry>[];
  const movedAside = ops.filter((op) => op?.action === kAsideAction).length;
  return { operations: ops.length, copied: ops.length - movedAside, movedAside };
}

// The sidecars an apply answer lists, and how many files of the plan it placed got
// none (a file of that name stood there already).
export function sidecarCounts(answer: string, plan: SortPlanEntry[]): { written: number; skipped: number } {
  const ops = appliedOps(answer);
  const sources = new Set(plan.map((entry) => entry.fromPath));
  const written = ops.filter(isSidecar).length;
  const placed = ops.filter((op) => !isSidecar(op) && sources.has(op.fromPath)).length;
  return { written, skipped: Math.max(0, placed - written) };
}

// The operations an apply answer lists (none when it cannot be read).
export function appliedOps(answer: string): SortPlanEntry[] {
  return (answerList(answer) ?? []) as SortPlanEntry[];
}

export interface PresetCriteria {
  scopeTab: ScopeTab;
  mediaFilter: MediaFilter;
  collision: CollisionStrategy;
  albumFolder: string;
  fileNamePattern: string;
}

// The text a preset keeps its criteria in. A selection is never stored: it belongs to
// the moment it was made.
export function presetCriteriaJson(p: PresetCriteria): string {
  return JSON.stringify({
    v: 2,
    scopeTab: p.scopeTab,
    mediaFilter: without(p.mediaFilter, ["idIn"]),
    collision: p.collision,
    albumFolder: p.albumFolder.trim(),
    fileNamePattern: p.fileNamePattern.trim(),
  });
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

// A preset's criteria, or null when the text is not one this version can load.
export function readPresetCriteria(text: string): PresetCriteria | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return null;
  }
  if (!isObject(parsed) || !isObject(parsed.mediaFilter)) return null;
  if (typeof parsed.collision !== "string" || typeof parsed.scopeTab !== "string") return null;
  const scopeTab = (kScopeTabs as string[]).includes(parsed.scopeTab) ? (parsed.scopeTab as ScopeTab) : "all";
  const collision = (["rename", "skip", "overwrite"] as string[]).includes(parsed.collision)
    ? (parsed.collision as CollisionStrategy)
    : "rename";
  return {
    scopeTab,
    mediaFilter: { ...(parsed.mediaFilter as MediaFilter) },
    collision,
    albumFolder: typeof parsed.albumFolder === "string" ? parsed.albumFolder : "",
    fileNamePattern: typeof parsed.fileNamePattern === "string" ? parsed.fileNamePattern : "",
  };
}

export interface StyleChoice {
  id: string;
  pattern: string;
  titleKey: string;
  hintKey?: string;
}

export const kFolderStyles: StyleChoice[] = [
  { id: "year_month", pattern: "{year}/{year}-{month}", titleKey: "exportScreen.folderStyleYearMonth", hintKey: "exportScreen.folderStyleYearMonthHint" },
  { id: "exact_date", pattern: "{year}/{year}-{month}/{year}-{month}-{day}", titleKey: "exportScreen.folderStyleExactDate", hintKey: "exportScreen.folderStyleExactDateHint" },
  { id: "person", pattern: "{year}-{month}", titleKey: "exportScreen.folderStylePerson", hintKey: "exportScreen.folderStylePersonHint" },
  { id: "place", pattern: "{country}/{year}-{month}", titleKey: "exportScreen.folderStylePlace", hintKey: "exportScreen.folderStylePlaceHint" },
  { id: "media_type", pattern: "{media_type}/{year}-{month}", titleKey: "exportScreen.folderStyleMediaType", hintKey: "exportScreen.folderStyleMediaTypeHint" },
];

export const kFileNameStyles: StyleChoice[] = [
  { id: "original", pattern: "", titleKey: "exportScreen.fileNameOriginal" },
  { id: "date_place_people", pattern: "{date}_{place_city}_{people}", titleKey: "exportScreen.fileNameDatePlacePeople" },
  { id: "place_people", pattern: "{place_city}_{people}", titleKey: "exportScreen.fileNamePlacePeople" },
  { id: "date_moment_people", pattern: "{date}_{smart_label}_{people}", titleKey: "exportScreen.fileNameDateMomentPeople" },
];

// The style whose pattern is the current one, else "custom".
export function styleIdOf(pattern: string, styles: StyleChoice[]): string {
  return styles.find((style) => style.pattern === pattern)?.id ?? "custom";
}

export interface SummaryInputs {
  scope: ScopeTab;
  criteria: MediaFilter;
  selectedCount: number;
  people: PersonSummary[];
  labelName: (slug: string) => string;
  folderStyleTitle: string;
  t: (key: string, values?: Record<string, unknown>) => string;
}

// The summary's tags: what narrows the export, or what it is when nothing does.
export function summaryTags(s: SummaryInputs): string[] {
  const tags: string[] = [];
  if (s.scope === "selected" && s.selectedCount > 0) tags.push(s.t("exportScreen.nSelected", { count: s.selectedCount }));
  if (s.criteria.userTag?.trim()) tags.push(s.criteria.userTag.trim());
  if (s.criteria.smartLabel?.trim()) tags.push(s.labelName(s.criteria.smartLabel.trim()));
  const year = /^(\d{4})/.exec(s.criteria.capturedAfter ?? "")?.[1];
  if (year) tags.push(year);
  const nameOf = (id: number) => s.people.find((p) => p.id === id)?.displayName;
  const names = (s.criteria.personIds?.length ? s.criteria.personIds : s.criteria.personId != null ? [s.criteria.personId] : [])
    .map(nameOf)
    .filter((name): name is string => Boolean(name));
  if (names.length > 0) tags.push(names.join(" · "));
  if (tags.length === 0) return [s.t("exportScreen.summaryTagLocal"), s.t("exportScreen.summaryTagCopyOnly"), s.folderStyleTitle];
  return tags.slice(0, 6);
}
