// The browser benchmarks: run on demand from the front end's folder, never by the tests,
//   cd ui && npx vitest run --config ../bench/browser/vitest.config.mjs
// They share the browser suite's harness (ui/e2e/harness) and its packages.
import { resolve } from "node:path";

const ui = resolve(import.meta.dirname, "../../ui");

export default {
  root: import.meta.dirname,
  resolve: {
    alias: {
      "playwright-core": resolve(ui, "node_modules/playwright-core"),
      vitest: resolve(ui, "node_modules/vitest"),
    },
  },
  test: {
    environment: "node",
    include: ["*.bench.ts"],
    testTimeout: 3_600_000,
    hookTimeout: 600_000,
    fileParallelism: false,
  },
};
