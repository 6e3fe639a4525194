// The time screen's jumps across twenty years of 100,000 rows (SORVI_BENCH_ROWS for
// others), and the wall of 2,000 people with 50,000 faces.

import { crowdedScreenFlows } from "../../ui/e2e/flows/crowded-screens";
import { benchSizes, kPrinted } from "../../ui/e2e/harness/figures";

for (const rows of benchSizes([100_000])) crowdedScreenFlows(rows, kPrinted);
