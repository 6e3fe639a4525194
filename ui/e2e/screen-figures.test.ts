// The home, memories and people screens' figures (flows/screen-figures.ts) on a
// catalogue just past the 50,000 newest rows the duplicate analysis reads: each figure
// must still be the whole catalogue's, not that of a list read up to a cap. The timings
// on 100,000 and 1,000,000 rows are a bench (bench/browser).

import { screenFigureFlows } from "./flows/screen-figures";
import { kSilent } from "./harness/figures";

screenFigureFlows([51_000], kSilent);
