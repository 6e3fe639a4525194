import { cn } from "@/lib/cn";
import { AgreementDialog } from "@/features/onboarding/components/agreement-dialog";
import { useAppStore } from "@/store/app-store";
import { AiBar } from "./ai-bar";
import { HelpOverlay } from "./help-overlay";
import { JobBanner } from "./job-banner";
import { ScreenOutlet } from "./screen-outlet";
import { ComparatorHost } from "./comparator-host";
import { ViewerHost } from "./viewer-host";
import { OnboardingHost } from "./onboarding-host";
import { acceptAgreement } from "./settings-actions";
import { ShellDialogs } from "./shell-dialogs";
import { useShellStore } from "./shell-store";
import { Sidebar } from "./sidebar";
import { Summaries } from "./summaries";
import { UpdateNotice } from "./update-notice";
import { useCoreEvents } from "./use-core-events";
import { useKeyboard } from "./use-keyboard";
import { useShellEffects } from "./use-shell-effects";
import { useStartup } from "./use-startup";

// The application frame: sidebar, the current screen, and the layers above it (from
// the top: the shell's boxes shown in the page, agreement, update notice, job banner and
// AI bar, onboarding, help, viewer).
export function Shell() {
  useStartup();
  useCoreEvents();
  useShellEffects();
  useKeyboard();
  const settings = useAppStore((s) => s.settings);
  const onboardingOpen = useAppStore((s) => s.onboardingOpen);
  const jobRunning = useAppStore((s) => s.scan !== null || s.enrichment !== null);
  const helpOpen = useShellStore((s) => s.helpOpen);
  const lightboxOpen = useShellStore((s) => s.lightbox !== null);
  const comparatorOpen = useShellStore((s) => s.comparator !== null);
  return (
    <div className="sorvi-redesign flex h-full">
      <Sidebar />
      <main className={cn("relative flex min-w-0 flex-1 flex-col", jobRunning && "pb-32")}>
        <Summaries />
        <ScreenOutlet />
        {/* Above the onboarding, so a first scan's progress stays in view. */}
        <div className="pointer-events-none absolute inset-x-6 bottom-4 z-[55] flex flex-col gap-3">
          <AiBar />
          <JobBanner />
        </div>
      </main>
      {lightboxOpen ? <ViewerHost /> : null}
      {comparatorOpen ? <ComparatorHost /> : null}
      {helpOpen ? <HelpOverlay /> : null}
      {onboardingOpen && settings ? <OnboardingHost settings={settings} /> : null}
      <UpdateNotice />
      {settings && !settings.eulaAccepted ? <AgreementDialog onAccept={acceptAgreement} /> : null}
      <ShellDialogs />
    </div>
  );
}
