// The kept libraries shaped like a real one (bench/shaped_library.h), for the browser
// benches: made by shaped_library in the build folder's bench folder (SORVI_BUILD_DIR,
// default build).

import { execFileSync } from "node:child_process";
import { resolve } from "node:path";

// The kept library of a size with a fresh copy of its catalogue to serve; or, with
// SORVI_BENCH_DATA_DIR, that data directory as it is (a catalogue an older build left).
export function freshLibrary(rows: number): string {
  if (process.env.SORVI_BENCH_DATA_DIR) return process.env.SORVI_BENCH_DATA_DIR;
  const tool = resolve(process.env.SORVI_BUILD_DIR ?? resolve(import.meta.dirname, "../../build"), "bench/shaped_library");
  const out = execFileSync(tool, [String(rows), "--fresh"], { encoding: "utf8", stdio: ["ignore", "pipe", "inherit"] });
  process.stdout.write(out);
  return /^data directory: (.*)$/m.exec(out)![1];
}
