import type { ResourceTree } from "../../translate";
import { joined } from "../joined";
import { jaActivity } from "./activity";
import { jaCleanup } from "./cleanup";
import { jaExport } from "./export";
import { jaMain } from "./main";
import { jaMap } from "./map";
import { jaNotices } from "./notices";
import { jaSettings } from "./settings";
import { jaStatus } from "./status";
import { jaVideo } from "./video";

// The Japanese texts, joined from their parts.
export const ja: ResourceTree = joined(jaMain, jaCleanup, jaExport, jaActivity, jaSettings, jaMap, jaStatus, jaVideo, jaNotices);
