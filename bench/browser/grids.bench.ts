// The library and time grids scrolled and jumped through on 100,000 and 1,000,000 rows
// (SORVI_SPEED_ROWS for one size of your choice), one photo every 53 minutes back from
// the end of 2024.

import { gridFlows } from "../../ui/e2e/flows/grids";
import { benchSizes, kPrinted } from "../../ui/e2e/harness/figures";

gridFlows(benchSizes([100_000, 1_000_000]).map((rows) => ({ rows, minutesApart: 53 })), kPrinted);
