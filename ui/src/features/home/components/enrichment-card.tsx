import { useT } from "@/lib/i18n/i18n";
import type { EnrichmentMode } from "@/types/records";

interface EnrichmentCardProps {
  busy: boolean;
  localPhotoScanning: boolean;
  faceGroupingEnabled: boolean;
  sceneAnalysisEnabled: boolean;
  onEnrich: (mode: EnrichmentMode) => void;
}

interface EnrichButton {
  mode: EnrichmentMode;
  label: string;
  hint: string;
  blocked: boolean;
  blockedHint?: string;
}

// The four enrichment runs: everything, or places, people or scenes alone. People and
// scenes need their settings on; every button waits while a job runs.
export function EnrichmentCard(props: EnrichmentCardProps) {
  const t = useT();
  const buttons: EnrichButton[] = [
    { mode: "full", label: "library.enrichFull", hint: "library.enrichFullHint", blocked: false },
    { mode: "places", label: "library.enrichPlaces", hint: "library.enrichPlacesHint", blocked: false },
    {
      mode: "people",
      label: "library.enrichPeople",
      hint: "library.enrichPeopleHint",
      blocked: !props.localPhotoScanning || !props.faceGroupingEnabled,
      blockedHint: "library.enrichPeopleNeedSetting",
    },
    {
      mode: "scenes",
      label: "library.enrichScenes",
      hint: "library.enrichScenesHint",
      blocked: !props.localPhotoScanning || !props.sceneAnalysisEnabled,
      blockedHint: "library.enrichScenesNeedSetting",
    },
  ];
  return (
    <section className="sorvi-panel flex flex-col gap-4 p-6" aria-label={t("library.enrichPickTitle")}>
      <div>
        <h2 className="font-serif text-2xl">{t("library.enrichPickTitle")}</h2>
        <p className="mt-1 text-sm text-sorvi-muted">{t("library.enrichPickSubtitle")}</p>
      </div>
      <div className="grid grid-cols-2 gap-3 lg:grid-cols-4">
        {buttons.map((button) => (
          <button
            key={button.mode}
            type="button"
            title={t(button.blocked && button.blockedHint ? button.blockedHint : button.hint)}
            disabled={props.busy || button.blocked}
            onClick={() => props.onEnrich(button.mode)}
            className="rounded-2xl border border-sorvi-border bg-white/70 px-4 py-3 text-sm font-semibold transition-colors hover:bg-[#ffe7d8] disabled:cursor-not-allowed disabled:opacity-50"
          >
            {t(button.label)}
          </button>
        ))}
      </div>
    </section>
  );
}
