import type { ResourceTree } from "../../translate";
import { joined } from "../joined";
import { koActivity } from "./activity";
import { koCleanup } from "./cleanup";
import { koExport } from "./export";
import { koMain } from "./main";
import { koMap } from "./map";
import { koNotices } from "./notices";
import { koSettings } from "./settings";
import { koStatus } from "./status";
import { koVideo } from "./video";

// The Korean texts, joined from their parts.
export const ko: ResourceTree = joined(koMain, koCleanup, koExport, koActivity, koSettings, koMap, koStatus, koVideo, koNotices);
