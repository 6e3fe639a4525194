// Where a flow's timings go. The browser tests run the flows with `kSilent`: they assert
// what the user sees, at the smallest size that shows it. The benches under bench/browser
// run the same flows on large catalogues with `kPrinted`, which prints each figure and,
// beside it, the sqlite3 shell's time for a comparable statement on the same catalogue.

import { execFileSync } from "node:child_process";
import { join } from "node:path";

export interface Figures {
  // A measured figure, as a line for the reader.
  line(text: string): void;
  // The sqlite3 shell's time for `sql` on the served catalogue, printed as the reference
  // for the figures around it.
  reference(dataDir: string, what: string, sql: string): void;
}

export const kSilent: Figures = { line: () => {}, reference: () => {} };

export const kPrinted: Figures = {
  line: (text) => console.log(`[speed] ${text}`),
  reference: (dataDir, what, sql) => console.log(`[reference] sqlite3 shell, ${what}: ${sqliteMs(dataDir, sql)}`),
};

// The shell's own "Run Time: real" for the statement, its rows thrown away.
function sqliteMs(dataDir: string, sql: string): string {
  const out = execFileSync("sqlite3", [join(dataDir, "sorvi.db")], {
    input: `.timeout 10000\n.output /dev/null\n.timer on\n${sql.trim().replace(/;?$/, ";")}\n`,
    encoding: "utf8",
    stdio: ["pipe", "pipe", "pipe"],
  });
  const seconds = /Run Time: real ([\d.]+)/.exec(out)?.[1];
  return seconds === undefined ? "no time printed" : `${(Number(seconds) * 1000).toFixed(0)} ms`;
}

// The sizes a bench runs at: those of SORVI_BENCH_ROWS ("100000,1000000") when set, else
// the given ones.
export function benchSizes(sizes: number[]): number[] {
  return process.env.SORVI_BENCH_ROWS ? process.env.SORVI_BENCH_ROWS.split(",").map(Number) : sizes;
}
