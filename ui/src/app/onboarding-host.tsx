import { useState } from "react";
import { OnboardingOverlay } from "@/features/onboarding/components/onboarding-overlay";
import { prioritiesOf } from "@/features/onboarding/priorities";
import { useAppStore } from "@/store/app-store";
import type { AppSettings } from "@/types/records";
import { addFolder, changeLanguage, finishOnboarding, savePriorities } from "./shell-actions";

const kPreviewItems = 12;

// The first-run guide with the priorities as they stood when it opened.
export function OnboardingHost({ settings }: { settings: AppSettings }) {
  const [initialPriorities] = useState(() => prioritiesOf(settings));
  const items = useAppStore((s) => s.items);
  return (
    <OnboardingOverlay
      onAddFolder={addFolder}
      onFinish={finishOnboarding}
      onLanguageChange={changeLanguage}
      onSavePriorities={savePriorities}
      initialPriorities={initialPriorities}
      previewItems={items.slice(0, kPreviewItems)}
    />
  );
}
