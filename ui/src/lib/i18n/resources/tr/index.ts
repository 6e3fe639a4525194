import { joined } from "../joined";
import { trActivity } from "./activity";
import { trCleanup } from "./cleanup";
import { trExport } from "./export";
import { trMain } from "./main";
import { trMap } from "./map";
import { trNotices } from "./notices";
import { trSettings } from "./settings";
import { trStatus } from "./status";
import { trVideo } from "./video";

// The Turkish texts, joined from their parts.
export const tr = joined(trMain, trCleanup, trExport, trActivity, trSettings, trMap, trStatus, trVideo, trNotices);
