import { Lightbulb, Trash2 } from "lucide-react";
import { useState, type RefObject } from "react";
import { coreTimeText } from "@/lib/activity-entries";
import { recipeCardText } from "@/lib/cleanup-recipes";
import { useLanguage, useT } from "@/lib/i18n/i18n";
import type { CleanupRecipe, ExportPreset, OperationManifestSummary } from "@/types/records";
import { formatNumber } from "@/lib/i18n/locale-format";

interface PresetListProps {
  presets: ExportPreset[];
  recipes: CleanupRecipe[];
  search: string;
  sectionRef: RefObject<HTMLElement | null>;
  onLoad: (preset: ExportPreset) => void;
  onDelete: (preset: ExportPreset) => void;
}

const contains = (text: string, search: string) => text.toLowerCase().includes(search.trim().toLowerCase());

// "Saved export recipes": the user's presets, or clean-up ideas when there is none.
export function PresetList({ presets, recipes, search, sectionRef, onLoad, onDelete }: PresetListProps) {
  const t = useT();
  const [viewAll, setViewAll] = useState(false);
  const matching = presets.filter((preset) => contains(preset.name, search));
  const shown = viewAll ? matching : matching.slice(0, 3);
  const ideas = recipes
    .map((card) => recipeCardText(card, t))
    .filter((card) => contains(card.title, search) || contains(card.description, search))
    .slice(0, 3);
  return (
    <section ref={sectionRef} className="sorvi-panel flex flex-col gap-3 p-5" aria-label={t("exportScreen.savedRecipesTitle")}>
      <header className="flex items-center justify-between">
        <h2 className="font-serif text-xl">{t("exportScreen.savedRecipesTitle")}</h2>
        {matching.length > 3 ? (
          <button type="button" onClick={() => setViewAll((v) => !v)} className="text-sm underline">
            {t("exportScreen.viewAll")}
          </button>
        ) : null}
      </header>
      {presets.length > 0 ? (
        <ul className="flex flex-col gap-2">
          {shown.map((preset) => (
            <li key={preset.id} className="flex items-center justify-between gap-2 rounded-2xl border border-sorvi-border bg-white/70 px-3 py-2">
              <span className="min-w-0">
                <span className="block truncate text-sm font-semibold">{preset.name}</span>
                <span className="block truncate font-mono text-xs text-sorvi-muted">{preset.pattern}</span>
              </span>
              <span className="flex shrink-0 gap-1">
                <button type="button" onClick={() => onLoad(preset)} className="rounded-full border border-sorvi-border px-3 py-1 text-xs font-semibold">
                  {t("exportScreen.loadPreset")}
                </button>
                <button type="button" onClick={() => onDelete(preset)} aria-label={`${t("exportScreen.deletePreset")} ${preset.name}`} title={t("exportScreen.deletePreset")} className="rounded-full border border-sorvi-border p-1.5">
                  <Trash2 className="size-3.5" aria-hidden />
                </button>
              </span>
            </li>
          ))}
        </ul>
      ) : ideas.length > 0 ? (
        <ul className="flex flex-col gap-2">
          {ideas.map((idea) => (
            <li key={idea.id} className="flex gap-2 rounded-2xl border border-dashed border-sorvi-border px-3 py-2 text-sm">
              <Lightbulb className="size-4 shrink-0 text-[#f3b138]" aria-hidden />
              <span>
                <span className="block font-semibold">{idea.title}</span>
                <span className="block text-xs text-sorvi-muted">{idea.description}</span>
                <span className="text-xs text-[#5f6875]">{t("exportScreen.recipeIdeasBadge")}</span>
              </span>
            </li>
          ))}
        </ul>
      ) : (
        <p className="text-sm text-sorvi-muted">{t("exportScreen.noUserPresets")}</p>
      )}
    </section>
  );
}

export function RecentExports({ manifests }: { manifests: OperationManifestSummary[] }) {
  const t = useT();
  const language = useLanguage();
  const copies = manifests.filter((m) => m.action === "copy").slice(0, 4);
  return (
    <section className="sorvi-panel flex flex-col gap-3 p-5" aria-label={t("exportScreen.recentActivityTitle")}>
      <h2 className="font-serif text-xl">{t("exportScreen.recentActivityTitle")}</h2>
      {copies.length === 0 ? <p className="text-sm text-sorvi-muted">{t("exportScreen.recentExportsEmpty")}</p> : null}
      <ul className="flex flex-col gap-2">
        {copies.map((m) => (
          <li key={m.id} className="flex justify-between gap-2 text-sm">
            <span>{t("exportScreen.recentFilesCopied", { count: formatNumber(m.fileCount) })}</span>
            <span className="text-xs text-sorvi-muted">
              {t("exportScreen.recentCompleted")} · {coreTimeText(m.createdAt, language)}
            </span>
          </li>
        ))}
      </ul>
    </section>
  );
}

export function ExportPrivacy() {
  const t = useT();
  return (
    <section className="flex flex-col gap-1 rounded-3xl border border-[#f2c9b3] bg-[#fde8d8]/60 p-5 text-sm">
      <h2 className="font-semibold">{t("home.privacyTitle")}</h2>
      <p className="text-sorvi-muted">{t("exportScreen.exportPrivacyLead")}</p>
      <ul className="list-disc ps-5">
        <li>{t("home.privacyLocal")}</li>
        <li>{t("home.privacyOriginals")}</li>
        <li>{t("exportScreen.exportPrivacyYouChoose")}</li>
      </ul>
      <button type="button" className="mt-1 w-fit text-xs underline">
        {t("exportScreen.exportPrivacyReadPromise")}
      </button>
    </section>
  );
}
