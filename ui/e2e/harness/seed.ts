// Seeds a running core's data directory: a scanned library, and optionally settings
// that get the first-run overlays out of the way.

import type { CoreClient } from "./core-client";

export async function scanLibrary(client: CoreClient, folder: string): Promise<void> {
  const sessionId = crypto.randomUUID();
  await client.invoke("add_library_folder", { path: folder });
  await client.waitForEvent(
    (e) => e.name === "scan-done" && (e.payload as { sessionId?: string }).sessionId === sessionId,
    () => client.invoke("start_scan", { paths: [folder], sessionId }),
  );
}

export async function passFirstRun(client: CoreClient): Promise<void> {
  const settings = await client.invoke<Record<string, unknown>>("get_settings");
  await client.invoke("save_settings", { settings: { ...settings, eulaAccepted: true, onboardingDone: true } });
}
