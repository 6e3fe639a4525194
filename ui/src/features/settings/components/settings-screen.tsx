import { LanguagePicker } from "@/components/language-picker";
import { ScreenFrame } from "@/components/screen-frame";
import { useT } from "@/lib/i18n/i18n";
import type { LanguageCode } from "@/lib/i18n/languages";

interface SettingsScreenProps {
  onLanguageChange: (code: LanguageCode) => void;
}

// The settings screen's frame with its language section; the other sections arrive
// with the screen's own work.
export function SettingsScreen({ onLanguageChange }: SettingsScreenProps) {
  const t = useT();
  return (
    <ScreenFrame title={t("settings.title")} subtitle={t("settings.subtitle")}>
      <section className="sorvi-panel flex flex-col gap-4 p-6" aria-label={t("settings.langRegionTitle")}>
        <h2 className="font-serif text-xl">{t("settings.langRegionTitle")}</h2>
        <LanguagePicker label={t("settings.appLanguage")} onChange={onLanguageChange} quickCodes={["en", "fr", "de", "es"]} />
      </section>
    </ScreenFrame>
  );
}
