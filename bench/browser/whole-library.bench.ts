// The map's first pin and a search's first page over a library of a million rows
// (SORVI_BENCH_ROWS for others).

import { wholeLibraryFlows } from "../../ui/e2e/flows/whole-library";
import { benchSizes, kPrinted } from "../../ui/e2e/harness/figures";

for (const rows of benchSizes([1_000_000])) wholeLibraryFlows(rows, kPrinted);
