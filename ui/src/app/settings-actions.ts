// The settings: saved whole, one change after another, and the onboarding's steps
// that write them.

import { normalizeLanguage } from "@/lib/i18n/languages";
import { switchLanguage } from "@/lib/i18n/i18n";
import { core } from "@/platform";
import { useAppStore } from "@/store/app-store";
import type { AppSettings } from "@/types/records";

const app = () => useAppStore.getState();

// Merges a change into the settings and saves the whole object; the store changes
// only once the save succeeded. False when nothing was saved.
// Saves of the settings, one after another.
let settingsSaves: Promise<unknown> = Promise.resolve();

// Each change is merged into the settings as the saves before it left them, and saved
// after them: merged at once, a second quick change was built on the settings from
// before the first one landed and saved over it.
export function patchSettings(patch: Partial<AppSettings>): Promise<boolean> {
  const save = settingsSaves.then(async () => {
    const current = app().settings;
    if (!current) return false;
    const next = { ...current, ...patch };
    try {
      await core.saveSettings(next);
    } catch {
      return false;
    }
    app().setSettings(next);
    return true;
  });
  settingsSaves = save;
  return save;
}

export async function reloadSettings(): Promise<void> {
  try {
    app().setSettings(await core.getSettings());
  } catch {
    // The settings on screen stay as they were.
  }
}

// Saves the language and then shows the interface in it.
export async function changeLanguage(code: string): Promise<void> {
  const language = normalizeLanguage(code);
  if (await patchSettings({ language })) switchLanguage(language);
}

export async function acceptAgreement(): Promise<void> {
  await patchSettings({ eulaAccepted: true });
}

export async function finishOnboarding(): Promise<void> {
  if (await patchSettings({ onboardingDone: true })) app().setOnboardingOpen(false);
}

export function resetOnboarding(): void {
  app().setOnboardingOpen(true);
}

// The onboarding's priorities, saved into the settings.
export function savePriorities(priorities: Partial<AppSettings>): Promise<boolean> {
  return patchSettings(priorities);
}
