import { OverlayLayer } from "@/components/overlay-layer";
import { useT } from "@/lib/i18n/i18n";

interface OnboardingOverlayProps {
  onFinish: () => Promise<void>;
}

// The first-run guide's frame: a full-window layer that only its finish button closes.
// The five steps arrive with the onboarding's own work.
export function OnboardingOverlay({ onFinish }: OnboardingOverlayProps) {
  const t = useT();
  return (
    <OverlayLayer level="onboarding" label={t("onboarding.stepWelcomeTitle")} className="bg-black">
      <div className="sorvi-panel flex max-w-lg flex-col gap-6 p-8">
        <h2 className="font-serif text-2xl">{t("onboarding.stepWelcomeTitle")}</h2>
        <button
          type="button"
          onClick={() => void onFinish()}
          className="sorvi-cta self-end rounded-full px-6 py-2.5 text-sm font-semibold"
        >
          {t("onboarding.browseWhileContinue")}
        </button>
      </div>
    </OverlayLayer>
  );
}
