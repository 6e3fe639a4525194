import { ScreenFrame } from "@/components/screen-frame";
import { useT } from "@/lib/i18n/i18n";

// The map screen's frame; its content arrives with the screen's own work.
export function MapScreen() {
  const t = useT();
  return <ScreenFrame title={t("home.sidebarNavMap")} />;
}
