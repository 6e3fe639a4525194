import type { ResourceTree } from "../translate";

// Joins resource trees written in parts (one file per group of screens); a namespace
// that several parts fill holds all their keys.
export function joined(...trees: ResourceTree[]): ResourceTree {
  const out: ResourceTree = {};
  for (const tree of trees) {
    for (const [key, value] of Object.entries(tree)) {
      const held = out[key];
      out[key] = typeof value !== "string" && held !== undefined && typeof held !== "string" ? joined(held, value) : value;
    }
  }
  return out;
}
