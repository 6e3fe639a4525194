import { ScreenFrame } from "@/components/screen-frame";
import { useT } from "@/lib/i18n/i18n";

// The time screen's frame; its content arrives with the screen's own work.
export function TimeScreen() {
  const t = useT();
  return <ScreenFrame title={t("home.sidebarNavTime")} />;
}
