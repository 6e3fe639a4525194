import { Check, Lock, ShieldCheck, Cpu } from "lucide-react";
import { useState, type ReactNode } from "react";
import { LanguagePicker } from "@/components/language-picker";
import { OverlayLayer } from "@/components/overlay-layer";
import { Spinner } from "@/components/spinner";
import { cn } from "@/lib/cn";
import { useT } from "@/lib/i18n/i18n";
import type { LanguageCode } from "@/lib/i18n/languages";
import { useAppStore } from "@/store/app-store";
import type { MediaItem, ScanDone } from "@/types/records";
import { kPriorityRows, type Priorities } from "../priorities";
import { ProgressStep } from "./progress-step";
import { StepIndicator } from "./step-indicator";

interface OnboardingOverlayProps {
  // The shell's add-folder action: true once a folder was added (its scan started).
  onAddFolder: () => Promise<boolean>;
  onFinish: () => Promise<void>;
  onLanguageChange: (code: LanguageCode) => Promise<void>;
  onSavePriorities: (priorities: Priorities) => Promise<boolean>;
  // The priorities as they stood when the guide opened.
  initialPriorities: Priorities;
  previewItems: MediaItem[];
  // The scan that ended while the guide was open, if one did.
  finishedScan: ScanDone | null;
}

const kSteps = 5;

function Button({
  children,
  onClick,
  disabled,
  primary = false,
}: {
  children: ReactNode;
  onClick: () => void;
  disabled?: boolean;
  primary?: boolean;
}) {
  return (
    <button
      type="button"
      onClick={onClick}
      disabled={disabled}
      className={cn(
        "inline-flex items-center gap-2 rounded-full px-5 py-2.5 text-sm font-semibold disabled:opacity-60",
        primary ? "sorvi-cta" : "border border-sorvi-border bg-white/70",
      )}
    >
      {children}
    </button>
  );
}

// The first-run guide: welcome, language, first folder, priorities, first scan. Only
// its last step closes it; there is no way past the folder step without a folder.
export function OnboardingOverlay(props: OnboardingOverlayProps) {
  const t = useT();
  const [step, setStep] = useState(0);
  const [adding, setAdding] = useState(false);
  const [saving, setSaving] = useState(false);
  const [priorities, setPriorities] = useState(props.initialPriorities);
  const jobRunning = useAppStore((s) => s.scan !== null || s.enrichment !== null);
  const scanFinished = props.finishedScan !== null && !jobRunning;

  const addFolder = async () => {
    setAdding(true);
    try {
      if (await props.onAddFolder()) setStep(3);
    } finally {
      setAdding(false);
    }
  };

  const savePriorities = async () => {
    setSaving(true);
    try {
      if (await props.onSavePriorities(priorities)) setStep(4);
    } finally {
      setSaving(false);
    }
  };

  const back = (to: number) => (
    <Button key="back" onClick={() => setStep(to)}>
      {t("onboarding.back")}
    </Button>
  );
  const next = (to: number) => (
    <Button key="next" primary onClick={() => setStep(to)}>
      {t("onboarding.continue")}
    </Button>
  );

  let title: string;
  let body: ReactNode;
  let buttons: ReactNode[];
  switch (step) {
    case 0:
      title = t("onboarding.stepWelcomeTitle");
      body = (
        <>
          <span className="inline-flex w-fit items-center gap-1 rounded-full bg-[#e4f4ef] px-3 py-1 text-xs font-semibold text-sorvi-secondary">
            <Lock className="size-3" aria-hidden />
            {t("onboarding.badge")}
          </span>
          <p className="text-base">{t("onboarding.stepWelcomeLead")}</p>
          <ul className="flex flex-col gap-2 text-sm">
            {["stepWelcomeBullet1", "stepWelcomeBullet2", "stepWelcomeBullet3"].map((key) => (
              <li key={key} className="flex gap-2">
                <Check className="mt-0.5 size-4 shrink-0 text-sorvi-tertiary" aria-hidden />
                {t(`onboarding.${key}`)}
              </li>
            ))}
          </ul>
        </>
      );
      buttons = [next(1)];
      break;
    case 1:
      title = t("onboarding.stepLanguageTitle");
      body = (
        <>
          <p className="text-sm text-sorvi-muted">{t("onboarding.stepLanguageBody")}</p>
          <LanguagePicker label={t("onboarding.languageLabel")} onChange={(code) => void props.onLanguageChange(code)} />
          <p className="text-xs text-sorvi-muted">{t("onboarding.languageHint")}</p>
        </>
      );
      buttons = [back(0), next(2)];
      break;
    case 2:
      title = t("onboarding.stepFolderTitle");
      body = (
        <>
          <p className="text-sm text-sorvi-muted">{t("onboarding.stepFolderBody")}</p>
          <p className="text-xs text-sorvi-muted">{t("onboarding.footerNote")}</p>
        </>
      );
      buttons = [
        back(1),
        <Button key="folder" primary disabled={adding} onClick={() => void addFolder()}>
          {adding ? <Spinner /> : null}
          {t("onboarding.selectFolder")}
        </Button>,
      ];
      break;
    case 3:
      title = t("onboarding.stepPrioritiesTitle");
      body = (
        <>
          <p className="text-sm text-sorvi-muted">{t("onboarding.stepPrioritiesBody")}</p>
          <div className="grid gap-2 sm:grid-cols-2">
            {kPriorityRows.map((row) => {
              const on = priorities[row.key];
              return (
                <button
                  key={row.key}
                  type="button"
                  aria-pressed={on}
                  onClick={() => setPriorities((p) => ({ ...p, [row.key]: !p[row.key] }))}
                  className={cn(
                    "flex items-start gap-3 rounded-2xl border p-3 text-start",
                    on ? "border-[#f2c9b3] bg-[#ffe7d8]" : "border-sorvi-border bg-white/60",
                  )}
                >
                  <span
                    className={cn(
                      "mt-0.5 grid size-5 shrink-0 place-items-center rounded-full border",
                      on ? "border-[#ef623f] bg-[#ef623f] text-white" : "border-sorvi-border",
                    )}
                    aria-hidden
                  >
                    {on ? <Check className="size-3" /> : null}
                  </span>
                  <span className="flex flex-col gap-0.5">
                    <span className="text-sm font-semibold">{t(row.label)}</span>
                    <span className="text-xs text-sorvi-muted">{t(row.hint)}</span>
                  </span>
                </button>
              );
            })}
          </div>
        </>
      );
      buttons = [
        back(2),
        <Button key="save" primary disabled={saving} onClick={() => void savePriorities()}>
          {saving ? <Spinner /> : null}
          {t("onboarding.continue")}
        </Button>,
      ];
      break;
    default:
      title = t("onboarding.stepProgressTitle");
      body = (
        <>
          <p className="text-sm text-sorvi-muted">{t("onboarding.stepProgressBody")}</p>
          <ProgressStep previewItems={props.previewItems} finishedScan={props.finishedScan} />
        </>
      );
      buttons = [
        back(3),
        <Button key="finish" primary onClick={() => void props.onFinish()}>
          {scanFinished ? t("onboarding.browseNow") : t("onboarding.browseWhileContinue")}
        </Button>,
      ];
  }

  return (
    <OverlayLayer level="onboarding" label={title} className="flex-col gap-6 bg-black">
      <StepIndicator step={step} total={kSteps} />
      <section className="sorvi-panel flex w-full max-w-xl flex-col gap-5 p-8">
        <h2 className="font-serif text-3xl">{title}</h2>
        {body}
        <div className="flex justify-end gap-3">{buttons}</div>
      </section>
      <div className="flex gap-3 text-xs text-white/80">
        <span className="inline-flex items-center gap-1 rounded-full border border-white/20 px-3 py-1">
          <ShieldCheck className="size-3.5" aria-hidden />
          {t("onboarding.e2ePrivacy")}
        </span>
        <span className="inline-flex items-center gap-1 rounded-full border border-white/20 px-3 py-1">
          <Cpu className="size-3.5" aria-hidden />
          {t("onboarding.localProcessing")}
        </span>
      </div>
    </OverlayLayer>
  );
}
