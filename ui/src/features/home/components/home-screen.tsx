import { StatCard } from "@/components/stat-card";
import type { DashboardStats } from "@/lib/dashboard-stats";
import { useT } from "@/lib/i18n/i18n";
import type { EnrichmentMode, HomeStats, MediaItem } from "@/types/records";
import { recoverText } from "../home-figures";
import { HealthPanel, InboxPanel, OrbitPanel, PrivacyPanel } from "./bottom-row";
import { EnrichmentCard } from "./enrichment-card";
import { formatNumber } from "@/lib/i18n/locale-format";

export interface HomeScreenProps {
  stats: DashboardStats;
  homeStats: HomeStats | null;
  // The newest items no scene label describes yet (else simply the newest).
  inbox: MediaItem[];
  libraryRoots: string[];
  scanOrEnrichBusy: boolean;
  localPhotoScanning: boolean;
  faceGroupingEnabled: boolean;
  sceneAnalysisEnabled: boolean;
  onImportFolder: () => void;
  onEnrich: (mode: EnrichmentMode) => void;
  onStartCleanup: () => void;
  onBrowseLibrary: () => void;
  onOpenPeople: () => void;
  onOpenMemories: (seed: "moments" | "places") => void;
  onOpenTime: () => void;
  onTopScene: (label: string) => void;
}

const count = (n: number) => formatNumber(n);

// The start screen: what Sorvi found, what to do next, and how healthy the library is.
export function HomeScreen(props: HomeScreenProps) {
  const t = useT();
  const { stats } = props;
  return (
    <section className="flex min-h-0 flex-1 flex-col gap-6 overflow-y-auto p-8" aria-label={t("home.sidebarNavHome")}>
      <div className="grid gap-6 xl:grid-cols-[2fr_1fr]">
        <section className="sorvi-panel flex items-center gap-6 overflow-hidden p-8">
          <div className="flex flex-1 flex-col gap-4">
            <h1 className="font-serif text-4xl leading-tight">
              {t("home.heroTitleLine1")}
              <br />
              {t("home.heroTitleLine2")}
            </h1>
            <p className="max-w-lg text-sm text-[#5f6875]">{t("home.heroBody")}</p>
            <div className="flex flex-wrap gap-3">
              <button type="button" onClick={props.onStartCleanup} className="sorvi-cta rounded-full px-5 py-2.5 text-sm font-semibold">
                {t("home.startCleanup")}
              </button>
              <button type="button" onClick={props.onBrowseLibrary} className="rounded-full border border-sorvi-border bg-white/70 px-5 py-2.5 text-sm font-semibold">
                {t("home.browseLibrary")}
              </button>
              <button type="button" onClick={props.onOpenPeople} className="rounded-full border border-sorvi-border bg-white/70 px-5 py-2.5 text-sm font-semibold">
                {t("home.findPeople")}
              </button>
            </div>
          </div>
          <img src="/sorvi-home-hero.svg" alt="" className="hidden w-56 shrink-0 lg:block" />
        </section>
        <section className="sorvi-panel flex flex-col gap-3 p-6" aria-label={t("home.reviewDupesTitle")}>
          <img src="/sorvi-home-2.svg" alt="" className="h-20 w-28" />
          <span className="text-xs font-semibold uppercase tracking-wide text-sorvi-accent-strong">{t("home.recommendedNext")}</span>
          <h2 className="font-serif text-2xl">{t("home.reviewDupesTitle")}</h2>
          {/* Nothing found is said as such: "We found duplicates… Review 0 duplicates" is not. */}
          <p className="text-sm text-[#5f6875]">{t(stats.duplicatesCount > 0 ? "home.reviewDupesBody" : "home.reviewDupesNoneBody")}</p>
          <button type="button" onClick={props.onStartCleanup} className="sorvi-cta w-fit rounded-full px-5 py-2 text-sm font-semibold">
            {stats.duplicatesCount > 0 ? t("home.reviewDupesCta", { count: count(stats.duplicatesCount) }) : t("home.openCleanup")}
          </button>
          <span className="text-xs text-sorvi-muted">{t("home.originalsStay")}</span>
        </section>
      </div>

      <div className="grid grid-cols-2 gap-4 lg:grid-cols-5">
        <StatCard label={t("home.statMediaFound")} value={count(stats.mediaCount)} detail={t("home.statMediaFoundDetail")} />
        <StatCard label={t("home.statDupes")} value={count(stats.duplicatesCount)} detail={t("home.statDupesDetail")} />
        <StatCard
          label={t("home.statPeople")}
          value={count(stats.peopleCount)}
          detail={t("home.statPeopleDetail")}
          onClick={props.onOpenPeople}
        />
        <StatCard
          label={t("home.statMoments")}
          value={props.homeStats ? count(stats.momentsCount) : "—"}
          detail={t("home.statMomentsDetail")}
          onClick={() => props.onOpenMemories("moments")}
        />
        <StatCard
          label={t("home.statStorageRecover")}
          value={recoverText(stats.storageToRecoverGb)}
          detail={t("home.statStorageRecoverDetail")}
        />
      </div>

      {props.libraryRoots.length === 0 ? (
        <section className="sorvi-panel flex flex-wrap items-center justify-between gap-4 p-6" aria-label={t("home.importLibraryTitle")}>
          <div>
            <h2 className="font-serif text-2xl">{t("home.importLibraryTitle")}</h2>
            <p className="mt-1 text-sm text-sorvi-muted">{t("home.importLibraryBody")}</p>
          </div>
          <button type="button" onClick={props.onImportFolder} className="sorvi-cta rounded-full px-5 py-2.5 text-sm font-semibold">
            {t("home.importLibraryCta")}
          </button>
        </section>
      ) : (
        <EnrichmentCard
          busy={props.scanOrEnrichBusy}
          localPhotoScanning={props.localPhotoScanning}
          faceGroupingEnabled={props.faceGroupingEnabled}
          sceneAnalysisEnabled={props.sceneAnalysisEnabled}
          onEnrich={props.onEnrich}
        />
      )}

      <div className="grid gap-6 lg:grid-cols-2 2xl:grid-cols-4">
        <InboxPanel tiles={props.inbox} onOpenTime={props.onOpenTime} />
        <OrbitPanel
          stats={stats}
          homeStats={props.homeStats}
          onOpenPeople={props.onOpenPeople}
          onOpenMoments={() => props.onOpenMemories("moments")}
          onOpenPlaces={() => props.onOpenMemories("places")}
          onTopScene={props.onTopScene}
          onExplore={props.onOpenTime}
        />
        <HealthPanel homeStats={props.homeStats} duplicatesCount={stats.duplicatesCount} />
        <PrivacyPanel />
      </div>
    </section>
  );
}
