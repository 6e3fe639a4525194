// What the settings screen and its sections may ask of the app: their own module, so
// the sections and the screen that holds them both import it and not one another.
import type { LanguageCode } from "@/lib/i18n/languages";
import type { AppSettings } from "@/types/records";

export interface SettingsActions {
  // Merges the change into the settings and saves them whole; false when not saved.
  patch(patch: Partial<AppSettings>): Promise<boolean>;
  changeLanguage(code: LanguageCode): void;
  addFolder(): void;
  removeFolder(path: string, purge: boolean): void;
  rescan(): void;
  undo(): void;
  resetOnboarding(): void;
  openHelp(): void;
  openActivity(): void;
  openPeople(): void;
  openLibraryForPerson(personId: number): void;
  exportPerson(personId: number, name: string): void;
  deletePerson(personId: number): Promise<void>;
  // False when the merge did not happen.
  mergePeople(keepId: number, removeId: number): Promise<boolean>;
  // Patch the field, then reload the media list.
  setCalendarFallback(on: boolean): void;
  setUtilitySeparation(on: boolean): void;
  setTelemetry(on: boolean): void;
  // Prepares the on-device AI again after a failure.
  retryAiSetup(): void;
}
