// The flat map and the globe drawn and panned with 20,000 geotagged items.

import { mapFrameFlows } from "../../ui/e2e/flows/map-frames";
import { kPrinted } from "../../ui/e2e/harness/figures";

mapFrameFlows(20_000, kPrinted);
