import type { ResourceTree } from "../../translate";
import { joined } from "../joined";
import { zhHansActivity } from "./activity";
import { zhHansCleanup } from "./cleanup";
import { zhHansExport } from "./export";
import { zhHansMain } from "./main";
import { zhHansMap } from "./map";
import { zhHansNotices } from "./notices";
import { zhHansSettings } from "./settings";
import { zhHansStatus } from "./status";
import { zhHansVideo } from "./video";

// The Simplified Chinese texts, joined from their parts.
export const zhHans: ResourceTree = joined(zhHansMain, zhHansCleanup, zhHansExport, zhHansActivity, zhHansSettings, zhHansMap, zhHansStatus, zhHansVideo, zhHansNotices);
