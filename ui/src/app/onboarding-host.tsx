import { useState } from "react";
import { OnboardingOverlay } from "@/features/onboarding/components/onboarding-overlay";
import { prioritiesOf } from "@/features/onboarding/priorities";
import type { AppSettings } from "@/types/records";
import { addFolder } from "./scan-actions";
import { changeLanguage, finishOnboarding, savePriorities } from "./settings-actions";
import { shell, useShellStore } from "./shell-store";
import { usePicturedItems } from "./use-pictured-items";

// The first-run guide with the priorities as they stood when it opened.
export function OnboardingHost({ settings }: { settings: AppSettings }) {
  const [initialPriorities] = useState(() => prioritiesOf(settings));
  const previewItems = usePicturedItems();
  // Only a scan that ends while the guide is open is its scan; an older summary is not.
  const [summaryAtOpen] = useState(() => shell().scanSummary);
  const scanSummary = useShellStore((s) => s.scanSummary);
  return (
    <OnboardingOverlay
      onAddFolder={addFolder}
      onFinish={finishOnboarding}
      onLanguageChange={changeLanguage}
      onSavePriorities={savePriorities}
      initialPriorities={initialPriorities}
      previewItems={previewItems}
      finishedScan={scanSummary !== summaryAtOpen ? scanSummary : null}
    />
  );
}
