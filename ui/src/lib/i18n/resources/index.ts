import type { Resources } from "../translate";
import { en } from "./en";

// The compiled-in resources. The other languages join here as their resources are
// written; until then every key shows in English.
export const resources: Resources = { en };
