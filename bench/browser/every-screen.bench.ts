// The page's start and every screen's first content, at start and later, on 100,000 and
// 1,000,000 rows (SORVI_BENCH_ROWS for sizes of your choice).

import { everyScreenFlows } from "../../ui/e2e/flows/every-screen";
import { benchSizes, kPrinted } from "../../ui/e2e/harness/figures";

everyScreenFlows(benchSizes([100_000, 1_000_000]), kPrinted);
