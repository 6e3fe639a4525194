// The whole library on the map and in the search (flows/whole-library.ts), on a
// catalogue just past the caps they prove: more than 20,000 placed photos newer than the
// trip (the most the map used to read, newest first), and a trip of more photos than a
// search used to return. The timings of the same flows on a million rows are a bench
// (bench/browser).

import { wholeLibraryFlows } from "./flows/whole-library";
import { kSilent } from "./harness/figures";

// A third of the generated rows are placed: 20,333 of them.
const kRows = 61_000;

wholeLibraryFlows(kRows, kSilent);
