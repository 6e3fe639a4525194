// The time screen's jumps across twenty years and the people wall of 2,000 people
// (flows/crowded-screens.ts); twenty years need a few photos a month, not 100,000 rows,
// whose timings are a bench (bench/browser).

import { crowdedScreenFlows } from "./flows/crowded-screens";
import { kSilent } from "./harness/figures";

// About twenty photos a month.
crowdedScreenFlows(4_800, kSilent);
