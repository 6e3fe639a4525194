import type { ReactNode } from "react";
import { Chip } from "@/components/chip";
import { OptionCard } from "@/components/option-card";
import { PathText } from "@/components/path-text";
import { cn } from "@/lib/cn";
import { kCollisionStrategies, type CollisionStrategy } from "@/lib/collision";
import { keyExists, useT } from "@/lib/i18n/i18n";
import { smartLabelName } from "@/lib/scene-labels";
import type { MediaFilter } from "@/types/records";
import { kFileNameStyles, kFolderStyles, kScopeTabs, styleIdOf, togglePerson, upcomingWeekend, type ScopeTab } from "../export-plan";
import type { ExportActions, ExportContext, ExportState } from "../export-state";

const inputClass = "w-full rounded-full border border-sorvi-border bg-white/80 px-4 py-2 text-sm";

function StepCard({ step, title, helper, ready, children }: { step: number; title: string; helper: string; ready: boolean; children: ReactNode }) {
  const t = useT();
  return (
    <section className="sorvi-glass flex flex-col gap-3 rounded-3xl p-5" aria-label={title}>
      <header className="flex flex-wrap items-center justify-between gap-2">
        <div>
          <span className="text-xs font-semibold uppercase tracking-wide text-[#5f6875]">{t("onboarding.stepIndicator", { current: step, total: 5 })}</span>
          <h3 className="font-serif text-lg">{title}</h3>
        </div>
        <span className={cn("rounded-full px-3 py-1 text-xs font-semibold", ready ? "bg-[#47b39d]/15 text-[#168f83]" : "bg-[#ffe7d8] text-[#ef623f]")}>
          {ready ? t("exportScreen.stepReady") : t("exportScreen.stepChoose")}
        </span>
      </header>
      <p className="text-sm text-sorvi-muted">{helper}</p>
      {children}
    </section>
  );
}

const kScopeKeys: Record<ScopeTab, [string, string]> = {
  all: ["exportScreen.scopeAllLabel", "exportScreen.scopeAllHint"],
  person: ["exportScreen.scopePersonLabel", "exportScreen.scopePersonHint"],
  daterange: ["exportScreen.scopeDateRangeLabel", "exportScreen.scopeDateRangeHint"],
  place: ["exportScreen.scopePlaceLabel", "exportScreen.scopePlaceHint"],
  moment: ["exportScreen.scopeMomentLabel", "exportScreen.scopeMomentHint"],
  selected: ["exportScreen.scopeSelectedLabel", "exportScreen.scopeSelectedHint"],
};

interface ScopeProps {
  scope: ScopeTab;
  onScope: (scope: ScopeTab) => void;
  state: ExportState;
  context: ExportContext;
  actions: ExportActions;
}

// With the field emptied the condition goes.
function withField(criteria: MediaFilter, key: keyof MediaFilter, value: string): MediaFilter {
  const next = { ...criteria };
  if (value === "") delete next[key];
  else (next as Record<string, unknown>)[key] = value;
  return next;
}

function ScopeControls({ scope, state, context, actions }: ScopeProps) {
  const t = useT();
  const criteria = state.criteria;
  const setCriteria = (next: MediaFilter) => actions.change({ criteria: next });
  switch (scope) {
    case "person":
      return (
        <fieldset className="flex flex-col gap-1 text-sm">
          <legend className="font-semibold">{t("exportScreen.peopleAllMustAppear")}</legend>
          {context.people.map((person) => (
            <label key={person.id} className="flex items-center gap-2">
              <input type="checkbox" checked={criteria.personIds?.includes(person.id) ?? false} onChange={() => setCriteria(togglePerson(criteria, person.id))} />
              {person.displayName}
            </label>
          ))}
        </fieldset>
      );
    case "daterange": {
      const weekend = () => {
        const { from, to } = upcomingWeekend(new Date());
        setCriteria({ ...criteria, capturedAfter: from, capturedBefore: to });
      };
      const thisYear = () => {
        const year = new Date().getFullYear();
        setCriteria({ ...criteria, capturedAfter: `${year}-01-01`, capturedBefore: `${year}-12-31` });
      };
      return (
        <div className="flex flex-col gap-2">
          <div className="grid grid-cols-2 gap-3">
            <label className="flex flex-col gap-1 text-sm">
              {t("sortStudio.fromDate")}
              <input type="date" value={criteria.capturedAfter ?? ""} onChange={(e) => setCriteria(withField(criteria, "capturedAfter", e.target.value))} className={inputClass} />
            </label>
            <label className="flex flex-col gap-1 text-sm">
              {t("sortStudio.toDate")}
              <input type="date" value={criteria.capturedBefore ?? ""} onChange={(e) => setCriteria(withField(criteria, "capturedBefore", e.target.value))} className={inputClass} />
            </label>
          </div>
          <div className="flex gap-2">
            <Chip onClick={weekend}>{t("sortStudio.upcomingWeekend")}</Chip>
            <Chip onClick={thisYear}>{t("sortStudio.thisYear")}</Chip>
          </div>
        </div>
      );
    }
    case "place":
      return (
        <label className="flex flex-col gap-1 text-sm">
          {t("sortStudio.placeTag")}
          <input value={criteria.userTag ?? ""} onChange={(e) => setCriteria({ ...criteria, userTag: e.target.value })} placeholder={t("sortStudio.placeTagPlaceholder")} className={inputClass} />
        </label>
      );
    case "moment":
      return (
        <label className="flex flex-col gap-1 text-sm">
          {t("sortStudio.actionScene")}
          <select value={criteria.smartLabel ?? ""} onChange={(e) => setCriteria(withField(criteria, "smartLabel", e.target.value))} className={inputClass}>
            <option value="">{t("exportScreen.momentSelectPlaceholder")}</option>
            {context.smartLabelSlugs.map((slug) => (
              <option key={slug} value={slug}>
                {smartLabelName(slug, { exists: keyExists, t })}
              </option>
            ))}
          </select>
        </label>
      );
    case "selected":
      return (
        <div className="flex flex-col gap-2 text-sm">
          <p className="text-sorvi-muted">{t("exportScreen.selectedScopeExplain")}</p>
          <span className="font-semibold">{t("exportScreen.nSelected", { count: context.selectedIds.length })}</span>
          <Chip onClick={() => setCriteria({ ...context.libraryFilter })} className="w-fit">
            {t("exportScreen.copyLibraryFilters")}
          </Chip>
          {context.selected ? (
            <span className="text-xs text-sorvi-muted">
              {t("exportScreen.lastFocused")} <PathText path={context.selected.fileName} />
            </span>
          ) : null}
        </div>
      );
    case "all":
      return <p className="text-sm text-sorvi-muted">{t("exportScreen.scopeAllIndexedBody")}</p>;
  }
}

function MediaTypeChoice({ state, actions }: { state: ExportState; actions: ExportActions }) {
  const t = useT();
  const current = state.criteria.mediaType ?? "";
  const choices: [string, string][] = [
    ["", "sortStudio.allMedia"],
    ["photo", "sortStudio.photosOnly"],
    ["video", "sortStudio.videosOnly"],
  ];
  return (
    <div className="flex flex-col gap-1 text-sm" role="group" aria-label={t("exportScreen.mediaTypeLabel")}>
      <span className="font-semibold">{t("exportScreen.mediaTypeLabel")}</span>
      <div className="flex flex-wrap gap-2">
        {choices.map(([value, key]) => (
          <Chip key={key} active={current === value} onClick={() => actions.change({ criteria: withField(state.criteria, "mediaType", value) })}>
            {t(key)}
          </Chip>
        ))}
      </div>
    </div>
  );
}

const kCollisionKeys: Record<CollisionStrategy, [string, string]> = {
  rename: ["exportScreen.collisionRenameTitle", "exportScreen.collisionRenameHint"],
  skip: ["exportScreen.collisionSkipTitle", "exportScreen.collisionSkipHint"],
  overwrite: ["exportScreen.collisionOverwriteTitle", "exportScreen.collisionOverwriteHint"],
};

// The five questions of an export: what, where, which folders, which names, and what
// to do when a name is taken.
export function ExportSteps(props: ScopeProps) {
  const t = useT();
  const { scope, onScope, state, actions } = props;
  const folderStyle = styleIdOf(state.pattern, kFolderStyles);
  const fileNameStyle = styleIdOf(state.fileNamePattern, kFileNameStyles);
  return (
    <div className="flex flex-col gap-4">
      <StepCard step={1} title={t("exportScreen.step1WhatToExport")} helper={t("exportScreen.step1Helper")} ready>
        <div className="grid grid-cols-2 gap-2 md:grid-cols-3" role="group" aria-label={t("exportScreen.step1WhatToExport")}>
          {kScopeTabs.map((tab) => (
            <OptionCard key={tab} active={scope === tab} title={t(kScopeKeys[tab][0])} hint={t(kScopeKeys[tab][1])} onClick={() => onScope(tab)} />
          ))}
        </div>
        <ScopeControls {...props} />
        <MediaTypeChoice state={state} actions={actions} />
      </StepCard>
      <StepCard step={2} title={t("exportScreen.step2Destination")} helper={t("exportScreen.step2Helper")} ready={state.destination.trim() !== ""}>
        <div className="flex gap-2">
          {/* A path, and below the patterns of one, read left to right in every language. */}
          <input
            dir="ltr"
            value={state.destination}
            onChange={(e) => actions.change({ destination: e.target.value })}
            placeholder={t("exportScreen.destInputPlaceholder")}
            aria-label={t("exportScreen.step2Destination")}
            className={inputClass}
          />
          <button type="button" onClick={actions.pickDestination} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-2 text-sm font-semibold">
            {t("exportScreen.browse")}
          </button>
        </div>
        <label className="flex flex-col gap-1 text-sm">
          {t("exportScreen.albumFolderLabel")}
          <input value={state.albumFolder} onChange={(e) => actions.change({ albumFolder: e.target.value })} placeholder={t("exportScreen.albumFolderPlaceholder")} className={inputClass} />
        </label>
        <p className="text-xs text-sorvi-muted">{t("exportScreen.albumFolderHint")}</p>
      </StepCard>
      <StepCard step={3} title={t("exportScreen.step3FolderStyle")} helper={t("exportScreen.step3Helper")} ready={state.pattern.trim() !== ""}>
        <div className="grid grid-cols-2 gap-2 md:grid-cols-3">
          {kFolderStyles.map((style) => (
            <OptionCard key={style.id} active={folderStyle === style.id} title={t(style.titleKey)} hint={style.hintKey ? t(style.hintKey) : undefined} onClick={() => actions.change({ pattern: style.pattern })} />
          ))}
        </div>
        <label className="flex flex-col gap-1 text-sm">
          {t("exportScreen.advancedFolderPattern")}
          <input dir="ltr" value={state.pattern} onChange={(e) => actions.change({ pattern: e.target.value })} className={cn(inputClass, "font-mono")} />
        </label>
        <p className="text-xs text-sorvi-muted">{t("exportScreen.folderPatternTokenHint")}</p>
      </StepCard>
      <StepCard step={4} title={t("exportScreen.fileNamesTitle")} helper={t("exportScreen.step4Helper")} ready>
        <p className="text-xs text-sorvi-muted">{t("exportScreen.fileNamesSubtitle")}</p>
        <div className="grid grid-cols-2 gap-2">
          {kFileNameStyles.map((style) => (
            <OptionCard key={style.id} active={fileNameStyle === style.id} title={t(style.titleKey)} hint={style.pattern || undefined} onClick={() => actions.change({ fileNamePattern: style.pattern })} />
          ))}
        </div>
        <label className="flex flex-col gap-1 text-sm">
          {t("exportScreen.fileNameCustom")}
          <input
            dir="ltr"
            value={state.fileNamePattern}
            onChange={(e) => actions.change({ fileNamePattern: e.target.value })}
            placeholder={t("exportScreen.fileNamePatternPlaceholder")}
            className={cn(inputClass, "font-mono")}
          />
        </label>
        <p className="text-xs text-sorvi-muted">{t("exportScreen.fileNameTokenHint")}</p>
      </StepCard>
      <StepCard step={5} title={t("exportScreen.step4Collision")} helper={t("exportScreen.step5Helper")} ready>
        <div className="grid grid-cols-3 gap-2" role="group" aria-label={t("exportScreen.step4Collision")}>
          {kCollisionStrategies.map((strategy) => (
            <OptionCard
              key={strategy}
              active={state.collision === strategy}
              title={t(kCollisionKeys[strategy][0])}
              hint={t(kCollisionKeys[strategy][1])}
              onClick={() => actions.change({ collision: strategy })}
            />
          ))}
        </div>
      </StepCard>
    </div>
  );
}
