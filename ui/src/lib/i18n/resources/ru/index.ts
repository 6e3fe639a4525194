import { joined } from "../joined";
import { ruActivity } from "./activity";
import { ruCleanup } from "./cleanup";
import { ruExport } from "./export";
import { ruMain } from "./main";
import { ruMap } from "./map";
import { ruNotices } from "./notices";
import { ruSettings } from "./settings";
import { ruStatus } from "./status";
import { ruVideo } from "./video";

// The Russian texts, joined from their parts.
export const ru = joined(ruMain, ruCleanup, ruExport, ruActivity, ruSettings, ruMap, ruStatus, ruVideo, ruNotices);
