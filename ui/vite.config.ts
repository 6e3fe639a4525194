/// <reference types="vitest/config" />
import { fileURLToPath } from "node:url";
import react from "@vitejs/plugin-react";
import tailwindcss from "@tailwindcss/vite";
import { defineConfig } from "vite";

// Unit tests state numbers as en-US writes them; the test processes take the runtime's
// default locale from the environment they are started with.
if (process.env.VITEST) process.env.LC_ALL = "en_US.UTF-8";

export default defineConfig({
  plugins: [react(), tailwindcss()],
  resolve: { alias: { "@": fileURLToPath(new URL("./src", import.meta.url)) } },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // The core serves these files itself and compresses them at rest, so the
    // report of gzip sizes only slows the build down.
    reportCompressedSize: false,
  },
  test: {
    environment: "jsdom",
    include: ["src/**/*.test.ts", "tools/**/*.test.ts"],
    setupFiles: ["src/testing/setup.ts"],
    restoreMocks: true,
    // Screens render whole in jsdom; beside other test processes on a busy machine one
    // test can take several seconds, which is no fault of the screen.
    testTimeout: 30_000,
  },
});
