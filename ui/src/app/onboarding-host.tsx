import { useEffect, useState } from "react";
import { OnboardingOverlay } from "@/features/onboarding/components/onboarding-overlay";
import { prioritiesOf } from "@/features/onboarding/priorities";
import { core } from "@/platform";
import { useAppStore } from "@/store/app-store";
import type { AppSettings, MediaItem } from "@/types/records";
import { addFolder } from "./scan-actions";
import { changeLanguage, finishOnboarding, savePriorities } from "./settings-actions";
import { shell, useShellStore } from "./shell-store";

const kPreviewItems = 12;
// How many of the newest items the preview picks its pictures from: the newest are
// often files that could not be read (dated by their file, so "now"), which have none.
const kPreviewSample = 60;

// The newest items that have a picture, asked for again whenever the media list was
// reloaded (the scan reloads it as it goes); none while nothing has one.
function usePicturedItems(): MediaItem[] {
  const items = useAppStore((s) => s.items);
  const [pictured, setPictured] = useState<MediaItem[]>([]);
  useEffect(() => {
    let alive = true;
    core
      .getMediaFiltered({ offset: 0, limit: kPreviewSample, sortBy: "captured_at", ascending: false, filter: {} })
      .then((list) => alive && setPictured(list.filter((item) => item.thumbnailPath).slice(0, kPreviewItems)))
      .catch(() => undefined); // the preview stays as it was
    return () => {
      alive = false;
    };
  }, [items]);
  return pictured;
}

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
