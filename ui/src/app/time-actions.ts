// The shell's actions for the time screen.

import { core } from "@/platform";
import { useAppStore } from "@/store/app-store";
import type { TimeBrowseScope } from "@/store/app-store";
import { currentEffectiveFilter, periodScope, reloadMediaListOnChange } from "./media-list";
import { setExportCriteria } from "./export-actions";
import { patchSettings } from "./settings-actions";
import { patchShell, shell } from "./shell-store";

// The period the time screen lists; a change reloads the list at once, not after the
// screen is drawn anew with the period.
export function setTimeBrowse(period: { scope: TimeBrowseScope; monthKey?: string | null; year?: number | null }): void {
  useAppStore.getState().setTimeBrowse(period);
  void reloadMediaListOnChange().catch(() => undefined);
}

// Selects every item of the listed period, however many the grid has loaded; a failure
// leaves the selection as it was.
export async function selectWholePeriod(): Promise<void> {
  const app = useAppStore.getState();
  const scope = periodScope(app, currentEffectiveFilter());
  if (!scope) return;
  try {
    app.selectLibraryIds(await core.getMediaIds(scope));
  } catch {
    // Nothing selected anew.
  }
}

// Saves whether undated items count by their file date; the counts, the bounds and
// the list follow the setting.
export async function setUseMtimeFallback(value: boolean): Promise<void> {
  await patchSettings({ calendarUseMtimeFallback: value });
}

// The export screen with the current filter narrowed to a date range, its date range
// brought into view.
export function exportCalendarRange(range: { capturedAfter: string; capturedBefore: string }): void {
  const criteria = { ...currentEffectiveFilter(), ...range };
  delete criteria.idIn;
  setExportCriteria(criteria);
  patchShell({ exportDateRangeFocus: shell().exportDateRangeFocus + 1 });
  useAppStore.getState().setTab("export");
}
