import { defineConfig } from "vitest/config";

// The browser suite: Chromium driven by playwright-core against a running core.
export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.test.ts"],
    globalSetup: ["e2e/harness/preflight.ts"],
    testTimeout: 60_000,
    hookTimeout: 120_000,
    // A page answers after the core and the renders it waits for; on a loaded machine
    // that takes longer than expect.poll's default second, as it may for a user.
    expect: { poll: { timeout: 20_000 } },
    fileParallelism: false,
  },
});
