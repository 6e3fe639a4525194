import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { basename, join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
// @ts-expect-error: a plain script of the build, without type declarations
import { importCircles } from "./import-circles.mjs";

const folders: string[] = [];

// A project of the given modules (path -> text) in a fresh folder; returns its src.
function project(modules: Record<string, string>): string {
  const root = mkdtempSync(join(tmpdir(), "import-circles-"));
  folders.push(root);
  writeFileSync(join(root, "tsconfig.json"), JSON.stringify({ compilerOptions: { moduleResolution: "bundler", module: "ESNext", baseUrl: ".", paths: { "@/*": ["src/*"] } } }));
  for (const [path, text] of Object.entries(modules)) {
    mkdirSync(join(root, "src", path, ".."), { recursive: true });
    writeFileSync(join(root, "src", path), text);
  }
  return join(root, "src");
}

function circlesOf(modules: Record<string, string>): string[][] {
  const src = project(modules);
  return (importCircles(src, join(src, "..")) as string[][]).map((circle) => circle.map((m) => basename(m)));
}

describe("importCircles", () => {
  afterEach(() => {
    for (const folder of folders.splice(0)) rmSync(folder, { recursive: true, force: true });
  });

  it.each([
    ["a type-only circle", { "a.ts": 'import type { B } from "./b";\nexport type A = B;', "b.ts": 'import type { A } from "./a";\nexport type B = { a?: A };' }, ["a.ts", "b.ts", "a.ts"]],
    ["a circle through the @/ path and a re-export", { "x/a.tsx": 'import { b } from "@/y/b";\nexport const a = b;', "y/b.ts": 'export { c as b } from "./c";', "y/c.ts": 'import "../x/a";\nexport const c = 1;' }, ["a.tsx", "b.ts", "c.ts", "a.tsx"]],
  ])("finds %s", (_, modules, circle) => {
    expect(circlesOf(modules)).toEqual([circle]);
  });

  it("passes imports that run one way", () => {
    expect(circlesOf({ "a.ts": 'import type { B } from "./b";\nexport type A = B;', "b.ts": 'import { c } from "./c";\nexport type B = typeof c;', "c.ts": "export const c = 1;" })).toEqual([]);
  });
});
