import { defineConfig } from "vitest/config";

// The browser suite: Chromium driven by playwright-core against a running core.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.test.ts"],
    testTimeout: 60_000,
    hookTimeout: 120_000,
    fileParallelism: false,
  },
});
