// Reading an item's scene labels. The catalogue keeps them as a JSON array of
// {label, score} objects, but older or hand-edited rows may hold a plain list of
// names, one object, or a delimited text, so the names are read leniently.

export interface SceneLabel {
  label: string;
  score: number;
}

function parseJson(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

// The {label, score} entries of a scene_tags text; anything else gives [].
export function sceneLabels(sceneTags: string | null | undefined): SceneLabel[] {
  if (!sceneTags || sceneTags.trim() === "") return [];
  const parsed = parseJson(sceneTags);
  if (!Array.isArray(parsed)) return [];
  const labels: SceneLabel[] = [];
  for (const entry of parsed) {
    if (!isObject(entry) || typeof entry.label !== "string") continue;
    const label = entry.label.trim();
    if (label === "") continue;
    const score = typeof entry.score === "number" && Number.isFinite(entry.score) ? entry.score : 0;
    labels.push({ label, score });
  }
  return labels;
}

const kMaxNames = 24;

// The label names of a scene_tags text, whatever its form.
export function sceneLabelNames(sceneTags: string | null | undefined): string[] {
  const labels = sceneLabels(sceneTags);
  if (labels.length > 0) return labels.map((l) => l.label);
  const text = (sceneTags ?? "").trim();
  if (text === "") return [];
  const parsed = parseJson(text);
  if (Array.isArray(parsed)) {
    const names: string[] = [];
    for (const entry of parsed) {
      const raw = typeof entry === "string" ? entry : isObject(entry) && typeof entry.label === "string" ? entry.label : null;
      const name = raw?.trim() ?? "";
      if (name !== "") names.push(name);
    }
    return names.slice(0, kMaxNames);
  }
  if (isObject(parsed)) {
    const label = typeof parsed.label === "string" ? parsed.label.trim() : "";
    return label === "" ? [] : [label];
  }
  if (parsed !== undefined) return [];
  return text
    .split(/[;,|]/)
    .map((part) => part.trim().replace(/^["'[{]+/, "").replace(/["'\]}]+$/, ""))
    .filter((part) => part !== "")
    .slice(0, kMaxNames);
}

// The display name of a smart-label slug: its translated name when one exists, else
// the slug with blanks for underscores and each word capitalised.
export function smartLabelName(
  slug: string,
  lookup: { exists: (key: string) => boolean; t: (key: string) => string },
): string {
  const key = `smartLabels.${slug}`;
  if (lookup.exists(key)) return lookup.t(key);
  return slug
    .split("_")
    .map((word) => (word === "" ? word : word[0].toUpperCase() + word.slice(1)))
    .join(" ");
}
