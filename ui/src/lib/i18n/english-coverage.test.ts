// Every text key written out in the interface's source has an English text, so no
// screen ever shows a bare key.

import { readdirSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { hasText } from "./translate";
import { resources } from "./resources";

const kSourceRoot = join(import.meta.dirname, "../..");
const kNamespaces = new Set(Object.keys(resources.en ?? {}));

function sourceFiles(folder: string): string[] {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(entry.name) && !/\.test\.tsx?$/.test(entry.name) ? [path] : [];
  });
}

// Quoted "namespace.key" texts whose namespace the English resource has; texts such as
// file names never match a namespace.
function keysIn(text: string): string[] {
  return [...text.matchAll(/["'`]([a-zA-Z]+)\.([a-zA-Z0-9_]+(?:\.[a-zA-Z0-9_]+)*)["'`]/g)]
    .filter((m) => kNamespaces.has(m[1]))
    .map((m) => `${m[1]}.${m[2]}`);
}

describe("English texts", () => {
  it("exist for every key the source names", () => {
    const missing = sourceFiles(kSourceRoot).flatMap((file) =>
      keysIn(readFileSync(file, "utf8"))
        .filter((key) => !hasText(resources, "en", key))
        .map((key) => `${file.slice(kSourceRoot.length + 1)}: ${key}`),
    );
    expect(missing).toEqual([]);
  });
});
