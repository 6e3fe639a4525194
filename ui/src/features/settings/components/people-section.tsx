import { useState } from "react";
import { OptionCard } from "@/components/option-card";
import { useT } from "@/lib/i18n/i18n";
import { confirmText } from "@/platform";
import type { AppSettings, PeopleFigures, PersonSummary, TrombinoscopeRow } from "@/types/records";
import { kFacePresets, mergeIds, nearestFacePreset } from "../settings-figures";
import { SettingsSection } from "./controls";
import type { SettingsActions } from "./settings-actions";
import { formatDecimal } from "@/lib/i18n/locale-format";

interface PeopleSectionProps {
  settings: AppSettings;
  people: PersonSummary[];
  trombiRows: TrombinoscopeRow[];
  // The face counts of the whole library; null until read.
  figures: PeopleFigures | null;
  actions: SettingsActions;
}

// A figure of two decimals set with a slider, shown beside its label.
function FigureSlider({ label, hint, value, min, max, onChange }: { label: string; hint?: string; value: number; min: number; max: number; onChange: (value: number) => void }) {
  return (
    <label className="flex flex-col gap-1 text-sm">
      <span className="flex justify-between">
        {label} <span className="tabular-nums">{formatDecimal(value, 2)}</span>
      </span>
      <input type="range" min={min} max={max} step={0.01} value={value} onChange={(e) => onChange(Number(e.target.value))} className="accent-[#ef623f]" />
      {hint ? <span className="text-xs text-sorvi-muted">{hint}</span> : null}
    </label>
  );
}

function AdvancedPeople({ settings, people, actions }: Omit<PeopleSectionProps, "trombiRows" | "figures">) {
  const t = useT();
  const [keep, setKeep] = useState("");
  const [remove, setRemove] = useState("");
  const deletePerson = async (person: PersonSummary) => {
    if (!(await confirmText(t("settings.deletePersonConfirm", { name: person.displayName })))) return;
    await actions.deletePerson(person.id);
  };
  const merge = async () => {
    const ids = mergeIds(keep, remove);
    if (!ids) return;
    if (!(await actions.mergePeople(ids.keepId, ids.removeId))) return;
    setKeep("");
    setRemove("");
  };
  return (
    <div className="flex flex-col gap-3 rounded-2xl border border-sorvi-border bg-white/60 p-4">
      <h3 className="font-semibold">{t("settings.peopleTitle")}</h3>
      <p className="text-xs text-sorvi-muted">{t("settings.peopleBody")}</p>
      <FigureSlider label={t("settings.matchThreshold")} value={settings.faceMatchThreshold} min={0.15} max={0.55} onChange={(v) => void actions.patch({ faceMatchThreshold: v })} />
      <FigureSlider
        label={t("settings.faceCertainty")}
        hint={t("settings.faceCertaintyHint")}
        value={settings.faceMinDetectionScore}
        min={0.6}
        max={0.99}
        onChange={(v) => void actions.patch({ faceMinDetectionScore: v })}
      />
      <ul className="flex max-h-64 flex-col gap-1 overflow-y-auto">
        {people.map((person) => (
          <li key={person.id} className="flex items-center justify-between gap-2 text-sm">
            <span className="truncate">{t("settings.facesSuffix", { name: person.displayName, count: person.faceCount })}</span>
            <span className="flex shrink-0 gap-1">
              <button type="button" onClick={() => actions.openLibraryForPerson(person.id)} className="rounded-full border border-sorvi-border px-2.5 py-0.5 text-xs">
                {t("settings.collection")}
              </button>
              <button type="button" onClick={() => actions.exportPerson(person.id, person.displayName)} className="rounded-full border border-sorvi-border px-2.5 py-0.5 text-xs">
                {t("settings.exportDots")}
              </button>
              <button type="button" onClick={() => void deletePerson(person)} className="rounded-full border border-sorvi-border px-2.5 py-0.5 text-xs text-sorvi-error">
                {t("settings.deletePerson")}
              </button>
            </span>
          </li>
        ))}
      </ul>
      <div className="flex flex-wrap items-end gap-2">
        <label className="flex flex-col gap-1 text-xs">
          {t("settings.mergeKeepLabel")}
          <input value={keep} onChange={(e) => setKeep(e.target.value)} className="w-32 rounded-full border border-sorvi-border bg-white/80 px-3 py-1.5 text-sm" />
        </label>
        <label className="flex flex-col gap-1 text-xs">
          {t("settings.mergeRemoveLabel")}
          <input value={remove} onChange={(e) => setRemove(e.target.value)} className="w-32 rounded-full border border-sorvi-border bg-white/80 px-3 py-1.5 text-sm" />
        </label>
        <button type="button" onClick={() => void merge()} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-1.5 text-sm font-semibold">
          {t("settings.merge")}
        </button>
      </div>
    </div>
  );
}

export function PeopleSection({ settings, people, trombiRows, figures, actions }: PeopleSectionProps) {
  const t = useT();
  const preset = nearestFacePreset(settings.faceMatchThreshold);
  const unnamed = trombiRows.filter((row) => row.rowKind === "unnamed_cluster");
  // The faces detected in the library: a person linked to a photo by hand shows in no
  // face, so the people's photo counts are no count of faces.
  const counters: [string, number | string][] = [
    [t("settings.namedPeople"), people.length],
    [t("settings.unnamedGroups"), unnamed.length],
    [t("settings.photosWithFaces"), figures ? figures.faceCount : "—"],
  ];
  return (
    <SettingsSection title={t("settings.peopleFaceSectionTitle")} body={t("settings.peopleFaceSectionBody")}>
      <div className="grid gap-2 md:grid-cols-3">
        {kFacePresets.map((p) => (
          <OptionCard key={p.id} active={preset === p.id} onClick={() => void actions.patch({ faceMatchThreshold: p.value })} title={t(p.key)} hint={formatDecimal(p.value, 2)} />
        ))}
      </div>
      <p className="text-xs text-sorvi-muted">{t("settings.facePresetHint")}</p>
      <dl className="grid grid-cols-3 gap-2 text-center">
        {counters.map(([label, value]) => (
          <div key={label} className="rounded-2xl bg-sorvi-elevated p-3">
            <dd className="font-serif text-2xl">{value}</dd>
            <dt className="text-xs text-sorvi-muted">{label}</dt>
          </div>
        ))}
      </dl>
      <div className="flex flex-wrap gap-2">
        {(["settings.mergePeople", "settings.reviewUnnamed", "settings.manageHiddenFaces"] as const).map((key) => (
          <button key={key} type="button" onClick={actions.openPeople} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-1.5 text-sm font-semibold">
            {t(key)}
          </button>
        ))}
      </div>
      {settings.advancedTools && !settings.consumerSimpleMode ? <AdvancedPeople settings={settings} people={people} actions={actions} /> : null}
    </SettingsSection>
  );
}
