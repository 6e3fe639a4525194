// Every screen shows its first content (flows/every-screen.ts), chosen at start while
// the page's first commands run and chosen again later, on the catalogue the screens'
// figures are proved on (screen-figures.test.ts). The timings on 100,000 and 1,000,000
// rows are a bench (bench/browser).

import { everyScreenFlows } from "./flows/every-screen";
import { kSilent } from "./harness/figures";

everyScreenFlows([51_000], kSilent);
