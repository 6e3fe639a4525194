// Looking a text up by key: the current language, then English, then the caller's
// defaultValue, then the key itself; then {{name}} placeholders are filled in.
//
// A key is "namespace.name" (nested objects add ".inner"). A key K with a sibling
// K_plural is shown as K_plural unless the interpolated count is exactly 1.

export interface ResourceTree {
  [key: string]: string | ResourceTree;
}

export type Resources = Partial<Record<string, ResourceTree>>;

export type TranslateValues = Record<string, unknown> & { defaultValue?: string; count?: unknown };

function lookup(tree: ResourceTree | undefined, key: string): string | undefined {
  let node: string | ResourceTree | undefined = tree;
  for (const part of key.split(".")) {
    if (node === undefined || typeof node === "string") return undefined;
    node = Object.prototype.hasOwnProperty.call(node, part) ? node[part] : undefined;
  }
  return typeof node === "string" ? node : undefined;
}

// Values are inserted as given: the page renders texts as text, never as markup.
function interpolate(text: string, values: TranslateValues): string {
  return text.replace(/\{\{\s*([\w.]+)\s*\}\}/g, (placeholder, name: string) =>
    Object.prototype.hasOwnProperty.call(values, name) && values[name] !== undefined
      ? String(values[name])
      : placeholder,
  );
}

export function translate(
  resources: Resources,
  language: string,
  key: string,
  values: TranslateValues = {},
): string {
  const trees = [resources[language], resources.en];
  let chosen = key;
  if (values.count !== undefined && Number(values.count) !== 1) {
    const pluralKey = `${key}_plural`;
    if (trees.some((tree) => lookup(tree, pluralKey) !== undefined)) chosen = pluralKey;
  }
  for (const tree of trees) {
    const text = lookup(tree, chosen);
    if (text !== undefined) return interpolate(text, values);
  }
  return interpolate(values.defaultValue ?? key, values);
}

// Whether any language defines the key (used where a missing text has its own fallback).
export function hasText(resources: Resources, language: string, key: string): boolean {
  return lookup(resources[language], key) !== undefined || lookup(resources.en, key) !== undefined;
}
