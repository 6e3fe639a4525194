import { ScreenFrame } from "@/components/screen-frame";
import { useT } from "@/lib/i18n/i18n";

// The cleanup screen's frame; its content arrives with the screen's own work.
export function CleanupScreen() {
  const t = useT();
  return <ScreenFrame title={t("home.sidebarNavCleanup")} />;
}
