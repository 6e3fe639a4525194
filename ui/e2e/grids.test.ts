// The library and time grids (flows/grids.ts) on a library small enough to build in a
// moment and large enough to prove what the flows assert: far more tiles than the grid
// keeps in the page, a day of more photos than a page holds, and every month of ten
// years reached in both sort orders. The timings on 100,000 and 1,000,000 rows are a
// bench (bench/browser).

import { gridFlows } from "./flows/grids";
import { kSilent } from "./harness/figures";

// 4,000 photos spread over ten years, about one a day.
gridFlows([{ rows: 4_000, minutesApart: 1_314 }], kSilent);
