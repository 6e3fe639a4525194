import { Check, ImageIcon } from "lucide-react";
import { PathText } from "@/components/path-text";
import { cn } from "@/lib/cn";
import type { DashboardStats } from "@/lib/dashboard-stats";
import { useLanguage, useT, keyExists } from "@/lib/i18n/i18n";
import { thumbnailUrl } from "@/lib/media-sources";
import { smartLabelName } from "@/lib/scene-labels";
import type { HomeStats, MediaItem } from "@/types/records";
import { healthGradeKey, healthRows, libraryHealthScore, orbitCountText, topPlacesCount } from "../home-figures";
import { formatNumber } from "@/lib/i18n/locale-format";
import { shortDate } from "@/lib/short-date";

const dash = "—";
const count = (n: number) => formatNumber(n);

const kDayText = /^\d{4}-\d{2}-\d{2}/;

export function InboxPanel({ tiles, onOpenTime }: { tiles: MediaItem[]; onOpenTime: () => void }) {
  const t = useT();
  const language = useLanguage();
  return (
    <section className="sorvi-panel flex flex-col gap-3 p-5" aria-label={t("home.recentMoments")}>
      <div className="flex items-center justify-between">
        <h2 className="font-serif text-xl">{t("home.recentMoments")}</h2>
        <button type="button" onClick={onOpenTime} className="text-sm font-semibold text-sorvi-accent-strong">
          {t("home.viewAll")}
        </button>
      </div>
      <div className="grid grid-cols-5 gap-2">
        {tiles.length === 0
          ? [0, 1, 2, 3].map((i) => (
              <div key={i} data-testid="inbox-placeholder" className="aspect-[4/5] rounded-2xl bg-sorvi-elevated" />
            ))
          : tiles.map((item) => {
              const src = item.thumbnailPath ? thumbnailUrl(item) : null;
              const date = item.capturedAt && kDayText.test(item.capturedAt) ? shortDate(item.capturedAt, language) : "";
              return (
                <button key={item.id} type="button" onClick={onOpenTime} className="flex flex-col gap-1 text-start">
                  <span className="grid aspect-[4/5] w-full place-items-center overflow-hidden rounded-2xl bg-sorvi-elevated">
                    {src ? (
                      <img src={src} alt="" className="size-full object-cover" />
                    ) : (
                      <ImageIcon className="size-6 text-sorvi-muted" aria-hidden />
                    )}
                  </span>
                  <span className="truncate text-xs font-medium">{item.fileName ? <PathText path={item.fileName} /> : t("home.momentFallback")}</span>
                  <span className="text-[11px] text-sorvi-muted">{date || t("home.momentFallback")}</span>
                </button>
              );
            })}
      </div>
    </section>
  );
}

interface OrbitPanelProps {
  stats: DashboardStats;
  homeStats: HomeStats | null;
  onOpenPeople: () => void;
  onOpenMoments: () => void;
  onOpenPlaces: () => void;
  onTopScene: (label: string) => void;
  onExplore: () => void;
}

export function OrbitPanel(props: OrbitPanelProps) {
  const t = useT();
  const places = topPlacesCount(props.homeStats);
  const topScene = props.homeStats?.topScenes[0]?.[0];
  const sceneName = topScene ? smartLabelName(topScene, { exists: keyExists, t }) : null;
  const chip = "flex flex-col items-center rounded-2xl border border-sorvi-border bg-white/70 px-3 py-2 text-xs";
  return (
    <section className="sorvi-panel flex flex-col items-center gap-4 p-5" aria-label={t("home.orbitMemories")}>
      <div className="grid size-32 place-items-center rounded-full border-8 border-[#ffe7d8] bg-white/70 text-center">
        <span>
          <span className="block font-serif text-3xl">{orbitCountText(props.stats.mediaCount)}</span>
          <span className="text-xs text-sorvi-muted">{t("home.orbitMemories")}</span>
        </span>
      </div>
      <div className="grid w-full grid-cols-2 gap-2">
        <button type="button" onClick={props.onOpenPeople} className={chip}>
          <span className="font-semibold">{count(props.stats.peopleCount)}</span>
          {t("home.orbitPeople")}
        </button>
        <button type="button" onClick={props.onOpenPlaces} className={chip}>
          <span className="font-semibold">{places === null ? dash : count(places)}</span>
          {t("home.orbitPlaces")}
        </button>
        <button type="button" onClick={props.onOpenMoments} className={chip}>
          <span className="font-semibold">{props.homeStats ? count(props.homeStats.momentsLabelCount) : dash}</span>
          {t("home.orbitMoments")}
        </button>
        <button
          type="button"
          disabled={!topScene}
          onClick={() => topScene && props.onTopScene(topScene)}
          className={cn(chip, "disabled:opacity-60")}
        >
          <span className="font-semibold">{sceneName ?? dash}</span>
          {t("home.orbitTopScene")}
        </button>
      </div>
      <button type="button" onClick={props.onExplore} className="sorvi-cta rounded-full px-5 py-2 text-sm font-semibold">
        {t("home.exploreWorld")}
      </button>
    </section>
  );
}

export function HealthPanel({ homeStats, duplicatesCount }: { homeStats: HomeStats | null; duplicatesCount: number }) {
  const t = useT();
  // An empty library is neither healthy nor not: it has no score and no grade.
  const empty = homeStats !== null && homeStats.mediaCount === 0;
  const score = empty ? undefined : libraryHealthScore(homeStats, duplicatesCount);
  return (
    <section className="sorvi-panel flex flex-col gap-4 p-5" aria-label={t("home.libraryHealth")}>
      <h2 className="font-serif text-xl">{t("home.libraryHealth")}</h2>
      <div className="flex items-center gap-4">
        <div
          className="grid size-20 place-items-center rounded-full"
          style={{ background: "conic-gradient(#47b39d 0deg 310deg, #f0b090 310deg 360deg)" }}
        >
          <span className="grid size-16 place-items-center rounded-full bg-white font-serif text-2xl" data-testid="health-score">
            {score ?? dash}
          </span>
        </div>
        {empty ? (
          <span className="text-sm text-sorvi-muted">{t("home.healthNothingYet")}</span>
        ) : (
          <span className="text-lg font-semibold">{t(healthGradeKey(score))}</span>
        )}
      </div>
      <ul className="flex flex-col gap-3">
        {healthRows(homeStats, duplicatesCount).map((row) => (
          <li key={row.label} className="flex flex-col gap-1" data-needs-review={row.needsReview}>
            <div className="flex items-center justify-between gap-2 text-sm">
              <span className="flex items-center gap-2">
                <span className={cn("size-2 rounded-full", row.needsReview ? "bg-sorvi-accent" : "bg-sorvi-tertiary")} />
                {t(row.label)}
              </span>
              <span className="font-semibold">
                {row.value === null ? dash : typeof row.value === "string" ? t(row.value) : count(row.value)}
              </span>
            </div>
            <div className="h-1.5 w-full rounded-full bg-sorvi-border/50">
              <div className={cn("h-full rounded-full", row.needsReview ? "w-1/3 bg-sorvi-accent" : "w-full bg-sorvi-tertiary")} />
            </div>
          </li>
        ))}
      </ul>
    </section>
  );
}

export function PrivacyPanel() {
  const t = useT();
  return (
    <section className="sorvi-panel flex flex-col gap-3 p-5" aria-label={t("home.privacyTitle")}>
      <h2 className="font-serif text-xl">{t("home.privacyTitle")}</h2>
      <img src="/sorvi-shield.svg" alt="" className="h-16 w-16" />
      <p className="text-sm">{t("home.privacyLead")}</p>
      <ul className="flex flex-col gap-1.5 text-sm">
        {["home.privacyLocal", "home.privacyOriginals", "home.privacyYouChoose"].map((key) => (
          <li key={key} className="flex items-center gap-2">
            <Check className="size-4 text-sorvi-tertiary" aria-hidden />
            {t(key)}
          </li>
        ))}
      </ul>
    </section>
  );
}
