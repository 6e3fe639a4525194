import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";

// The browser benches (bench/browser): the browser suite's flows on catalogues of 100,000
// and 1,000,000 rows, printing their timings beside the sqlite3 shell's on comparable
// statements. Run on demand with `make bench-browser`, never by the tests.
export default defineConfig({
  test: {
    environment: "node",
    dir: fileURLToPath(new URL("../bench/browser", import.meta.url)),
    include: ["**/*.bench.ts"],
    globalSetup: ["e2e/harness/preflight.ts"],
    testTimeout: 900_000,
    hookTimeout: 300_000,
    expect: { poll: { timeout: 60_000 } },
    fileParallelism: false,
  },
});
