import type { AppSettings } from "@/types/records";

// What the first run asks the library to be analysed for; each is one setting.
export type PriorityKey = "localPhotoScanning" | "faceGroupingEnabled" | "placeNamesOnlineLookup" | "sceneAnalysisEnabled";
export type Priorities = Record<PriorityKey, boolean>;

export const kPriorityRows: { key: PriorityKey; label: string; hint: string }[] = [
  { key: "localPhotoScanning", label: "onboarding.priorityDupes", hint: "onboarding.priorityDupesHint" },
  { key: "faceGroupingEnabled", label: "onboarding.priorityPeople", hint: "onboarding.priorityPeopleHint" },
  { key: "placeNamesOnlineLookup", label: "onboarding.priorityPlaces", hint: "onboarding.priorityPlacesHint" },
  { key: "sceneAnalysisEnabled", label: "onboarding.priorityScenes", hint: "onboarding.priorityScenesHint" },
];

export function prioritiesOf(settings: AppSettings): Priorities {
  return {
    localPhotoScanning: settings.localPhotoScanning,
    faceGroupingEnabled: settings.faceGroupingEnabled,
    placeNamesOnlineLookup: settings.placeNamesOnlineLookup,
    sceneAnalysisEnabled: settings.sceneAnalysisEnabled,
  };
}
