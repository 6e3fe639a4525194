// The home, memories and people screens' figures (flows/screen-figures.ts) on a
// catalogue just past the most rows any list behind them used to read (the 50,000 newest
// that duplicates and stacks are found among): each figure must still be the whole
// catalogue's. The timings on 100,000 and 1,000,000 rows are a bench (bench/browser).

import { screenFigureFlows } from "./flows/screen-figures";
import { kSilent } from "./harness/figures";

screenFigureFlows([51_000], kSilent);
