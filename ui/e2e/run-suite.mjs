// Runs the browser suite against the core's loopback door. Arguments are passed on to
// vitest (a file or a test name to run only part of it). The suite's global set-up
// starts the program once first: a binary that cannot serve fails the run.

import { spawnSync } from "node:child_process";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const run = spawnSync("npx", ["vitest", "run", "--config", "vitest.e2e.config.ts", ...process.argv.slice(2)], {
  cwd: ui,
  stdio: "inherit",
});
if (run.error) console.error(`the browser suite could not be started: ${run.error.message}`);
process.exit(run.status ?? 1);
