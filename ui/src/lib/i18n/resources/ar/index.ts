import { joined } from "../joined";
import { arActivity } from "./activity";
import { arCleanup } from "./cleanup";
import { arExport } from "./export";
import { arMain } from "./main";
import { arMap } from "./map";
import { arNotices } from "./notices";
import { arSettings } from "./settings";
import { arStatus } from "./status";
import { arVideo } from "./video";

// The Arabic texts, joined from their parts.
export const ar = joined(arMain, arCleanup, arExport, arActivity, arSettings, arMap, arStatus, arVideo, arNotices);
