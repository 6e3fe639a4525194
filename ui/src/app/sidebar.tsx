import { Aperture } from "lucide-react";
import { cn } from "@/lib/cn";
import { useT } from "@/lib/i18n/i18n";
import { useAppStore } from "@/store/app-store";
import { kTabs } from "./tabs";
import { useDashboardStats } from "./use-dashboard-stats";
import { useShellStore } from "./shell-store";
import { formatNumber } from "@/lib/i18n/locale-format";

function StorageCard() {
  const t = useT();
  const stats = useDashboardStats();
  const disk = useShellStore((s) => s.diskUsage);
  const setTab = useAppStore((s) => s.setTab);
  const known = disk !== null && disk.totalBytes > 0;
  const pct = known ? formatNumber(Math.round((disk.usedBytes / disk.totalBytes) * 100)) : null;
  return (
    <section className="sorvi-glass mt-auto flex flex-col gap-3 rounded-3xl p-4" aria-label={t("home.sidebarStorageTitle")}>
      <h2 className="text-sm font-semibold">{t("home.sidebarStorageTitle")}</h2>
      <div className="flex items-center gap-3">
        <div
          className="grid size-16 shrink-0 place-items-center rounded-full"
          style={{
            background: `conic-gradient(var(--color-sorvi-accent) ${stats.storagePercent * 3.6}deg, rgb(234 220 204 / 0.6) 0deg)`,
          }}
        >
          <span className="grid size-12 place-items-center rounded-full bg-sorvi-elevated-high text-xs font-semibold">
            {stats.storagePercent}%
          </span>
        </div>
        <div className="flex flex-col text-xs text-sorvi-muted">
          <span>{pct === null ? "—" : t("home.sidebarDiskPct", { pct })}</span>
          <span>{stats.storageUsedLabel}</span>
          <span>{stats.storageFreeLabel}</span>
        </div>
      </div>
      <button type="button" onClick={() => setTab("settings")} className="text-start text-xs font-semibold text-sorvi-accent-strong">
        {t("home.sidebarManageStorage")}
      </button>
    </section>
  );
}

export function Sidebar() {
  const t = useT();
  const tab = useAppStore((s) => s.tab);
  const setTab = useAppStore((s) => s.setTab);
  return (
    <aside className="flex w-[248px] shrink-0 flex-col gap-6 border-e border-sorvi-border/70 p-5">
      <div className="flex items-center gap-2 px-2">
        <Aperture className="size-7 text-sorvi-accent" aria-hidden />
        <span className="font-serif text-2xl">{t("home.brandName")}</span>
      </div>
      <nav className="flex flex-col gap-1">
        {kTabs.map(({ id, labelKey, icon: Icon }) => (
          <button
            key={id}
            type="button"
            aria-current={tab === id ? "page" : undefined}
            onClick={() => setTab(id)}
            className={cn(
              "flex items-center gap-3 rounded-2xl px-3 py-2 text-start text-sm transition-colors",
              tab === id ? "bg-[#ffe7d8] font-semibold text-[#ef623f]" : "text-sorvi-ink hover:bg-sorvi-elevated",
            )}
          >
            <Icon className="size-4" aria-hidden />
            {t(labelKey)}
          </button>
        ))}
      </nav>
      <StorageCard />
    </aside>
  );
}
