import { useCallback, useEffect, useState } from "react";
import type { Feedback } from "@/components/status-line";
import { errorText } from "@/lib/error-text";
import { confirmText, core } from "@/platform";
import type { ExportPreset } from "@/types/records";

const ignore = () => undefined;

// The saved presets, loaded whenever the screen is shown and after every change; a
// failed load shows none.
export function useExportPresets(): [ExportPreset[], () => Promise<void>] {
  const [presets, setPresets] = useState<ExportPreset[]>([]);
  const reload = useCallback(async () => {
    setPresets(await core.listExportPresets().catch(() => []));
  }, []);
  useEffect(() => {
    let alive = true;
    core
      .listExportPresets()
      .then((list) => alive && setPresets(list))
      .catch(ignore);
    return () => {
      alive = false;
    };
  }, []);
  return [presets, reload];
}

export async function deletePreset(id: number, reload: () => Promise<void>, t: (key: string) => string): Promise<Feedback | null> {
  if (!(await confirmText(t("exportScreen.confirmDeletePreset")))) return null;
  try {
    await core.deleteExportPreset(id);
  } catch (error) {
    return { kind: "err", text: `${t("exportScreen.presetDeleteFailed")} ${errorText(error)}` };
  }
  await reload();
  return { kind: "ok", text: t("exportScreen.presetDeleted"), key: "exportScreen.presetDeleted" };
}
