// How long the home, memories and people screens take to show their figures on 100,000
// and 1,000,000 rows (SORVI_BENCH_ROWS for sizes of your choice).

import { screenFigureFlows } from "../../ui/e2e/flows/screen-figures";
import { benchSizes, kPrinted } from "../../ui/e2e/harness/figures";

screenFigureFlows(benchSizes([100_000, 1_000_000]), kPrinted);
