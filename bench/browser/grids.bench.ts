// The library and time grids scrolled and jumped through on 100,000 and 1,000,000 rows
// (SORVI_BENCH_ROWS for sizes of your choice), one photo every 53 minutes back from
// the end of 2024: ten years of them at 100,000. A smaller size is spread over ten years
// too, so that the year the flows open is in it.

import { gridFlows } from "../../ui/e2e/flows/grids";
import { benchSizes, kPrinted } from "../../ui/e2e/harness/figures";

const kTenYears = 5_300_000; // minutes
const minutesApart = (rows: number) => Math.max(53, Math.round(kTenYears / rows));

gridFlows(benchSizes([100_000, 1_000_000]).map((rows) => ({ rows, minutesApart: minutesApart(rows) })), kPrinted);
