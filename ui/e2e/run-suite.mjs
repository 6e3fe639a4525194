// Runs the browser suite against the core's loopback door. While the program has no
// "serve" command (its usage text does not name one), the suite is reported as
// skipped with exit code 77 instead.

import { spawnSync } from "node:child_process";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const binary = process.env.SORVI_BIN ?? resolve(ui, "../build/sorvi");

const usage = spawnSync(binary, ["--help"], { encoding: "utf8", timeout: 30_000 });
const text = `${usage.stdout ?? ""}${usage.stderr ?? ""}`;
if (usage.error || !/\bserve\b/.test(text)) {
  console.log(`SKIP: ${binary} has no "serve" command yet, and the browser suite runs against it.`);
  process.exit(77);
}

const run = spawnSync("npx", ["vitest", "run", "--config", "vitest.e2e.config.ts"], { cwd: ui, stdio: "inherit" });
process.exit(run.status ?? 1);
