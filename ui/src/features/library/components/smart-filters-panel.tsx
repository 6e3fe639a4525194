import { useId, type ReactNode } from "react";
import { SuggestionField } from "@/components/suggestion-field";
import { kCaptureKinds } from "@/components/capture-kind-select";
import { useT } from "@/lib/i18n/i18n";
import { core } from "@/platform";
import type { MediaFilter, PersonSummary } from "@/types/records";
import {
  checkedPeople,
  withChoice,
  withChosenText,
  withHasPeople,
  withMinBlur,
  withoutPeople,
  withPersonToggled,
  withTypedText,
} from "../library-filters";

interface SmartFiltersPanelProps {
  pending: MediaFilter;
  onPendingChange: (filter: MediaFilter) => void;
  people: PersonSummary[];
  smartLabelSlugs: string[];
  labelName: (slug: string) => string;
  onApply: () => void;
  onClear: () => void;
}

const kSuggestionLimit = 40;

function Field({ label, hint, children, htmlFor }: { label: string; hint?: string; htmlFor?: string; children: ReactNode }) {
  return (
    <div className="flex flex-col gap-1">
      {label === "" ? null : htmlFor ? (
        <label htmlFor={htmlFor} className="text-xs font-medium text-sorvi-muted">
          {label}
        </label>
      ) : (
        <span className="text-xs font-medium text-sorvi-muted">{label}</span>
      )}
      {children}
      {hint ? <span className="text-[11px] text-sorvi-muted">{hint}</span> : null}
    </div>
  );
}

const selectClass = "rounded-xl border border-sorvi-border bg-sorvi-elevated-high px-3 py-2 text-sm";

// The smart filters: every condition of the library filter a user can set, edited on a
// pending copy until Apply.
export function SmartFiltersPanel(props: SmartFiltersPanelProps) {
  const t = useT();
  const ids = { type: useId(), kind: useId(), label: useId(), io: useId(), blur: useId() };
  const { pending, onPendingChange: set } = props;
  const country = pending.placeCountry?.trim() ?? "";
  const chosenPeople = new Set(checkedPeople(pending));
  return (
    <section className="sorvi-panel flex flex-col gap-4 p-5" aria-label={t("smartFilters.title")}>
      <h2 className="font-serif text-xl">{t("smartFilters.title")}</h2>
      <div className="grid gap-4 md:grid-cols-2">
        <Field label={t("smartFilters.type")} htmlFor={ids.type}>
          <select id={ids.type} className={selectClass} value={pending.mediaType ?? ""} onChange={(e) => set(withChoice(pending, "mediaType", e.target.value))}>
            <option value="">{t("smartFilters.all")}</option>
            <option value="photo">{t("smartFilters.photos")}</option>
            <option value="video">{t("smartFilters.videos")}</option>
          </select>
        </Field>
        <Field label={t("smartFilters.captureKind")} htmlFor={ids.kind}>
          <select id={ids.kind} className={selectClass} value={pending.captureKind ?? ""} onChange={(e) => set(withChoice(pending, "captureKind", e.target.value))}>
            <option value="">{t("smartFilters.all")}</option>
            {kCaptureKinds.map((kind) => (
              <option key={kind} value={kind}>
                {t(`captureKind.${kind}`)}
              </option>
            ))}
          </select>
        </Field>
        <Field label="" hint={t("smartFilters.placeGeoHint")}>
          <SuggestionField
            label={t("smartFilters.placeCountry")}
            placeholder={t("smartFilters.placeCountryPlaceholder")}
            value={pending.placeCountry ?? ""}
            onChange={(text) => set(withTypedText(pending, "placeCountry", text))}
            onChoose={(choice) => set(withChosenText(pending, "placeCountry", choice))}
            loadSuggestions={(text) => core.listPlaceCountrySuggestions(text, kSuggestionLimit)}
          />
        </Field>
        <Field label="" hint={t(country ? "smartFilters.placeCityHintScoped" : "smartFilters.placeCityHintGlobal", { country })}>
          <SuggestionField
            label={t("smartFilters.placeCity")}
            placeholder={t("smartFilters.placeCityPlaceholder")}
            value={pending.placeCity ?? ""}
            onChange={(text) => set(withTypedText(pending, "placeCity", text))}
            onChoose={(choice) => set(withChosenText(pending, "placeCity", choice))}
            reloadToken={country}
            loadSuggestions={(text) => core.listPlaceCitySuggestions(text, country === "" ? null : country, kSuggestionLimit)}
          />
        </Field>
        <Field label={t("smartFilters.person")}>
          <div className="flex max-h-[180px] flex-col gap-1 overflow-y-auto rounded-xl border border-sorvi-border bg-white/70 p-2">
            {props.people.map((person) => (
              <label key={person.id} className="flex items-center gap-2 text-sm">
                <input type="checkbox" checked={chosenPeople.has(person.id)} onChange={() => set(withPersonToggled(pending, person.id))} />
                {person.displayName}
              </label>
            ))}
          </div>
          <button type="button" onClick={() => set(withoutPeople(pending))} className="self-start text-xs font-semibold text-sorvi-accent-strong">
            {t("smartFilters.clearPeople")}
          </button>
        </Field>
        <Field label={t("smartFilters.smartLabel")} htmlFor={ids.label}>
          <select id={ids.label} className={selectClass} value={pending.smartLabel ?? ""} onChange={(e) => set(withChoice(pending, "smartLabel", e.target.value))}>
            <option value="">{t("smartFilters.any")}</option>
            {props.smartLabelSlugs.map((slug) => (
              <option key={slug} value={slug}>
                {props.labelName(slug)}
              </option>
            ))}
          </select>
        </Field>
        <Field label="" hint={t("smartFilters.userTagHint")}>
          <SuggestionField
            label={t("smartFilters.userTag")}
            placeholder={t("smartFilters.userTagPlaceholder")}
            value={pending.userTag ?? ""}
            onChange={(text) => set(withTypedText(pending, "userTag", text))}
            onChoose={(choice) => set(withChosenText(pending, "userTag", choice))}
            loadSuggestions={(text) => core.listUserTagSuggestions(text, kSuggestionLimit)}
          />
        </Field>
        <Field label={t("smartFilters.indoorOutdoor")} htmlFor={ids.io}>
          <select id={ids.io} className={selectClass} value={pending.indoorOutdoor ?? ""} onChange={(e) => set(withChoice(pending, "indoorOutdoor", e.target.value))}>
            <option value="">{t("smartFilters.all")}</option>
            <option value="indoor">{t("indoorOutdoor.indoor")}</option>
            <option value="outdoor">{t("indoorOutdoor.outdoor")}</option>
          </select>
        </Field>
        <Field label={t("smartFilters.minBlur")} htmlFor={ids.blur}>
          <input
            id={ids.blur}
            type="number"
            step={0.1}
            placeholder={t("smartFilters.minBlurPlaceholder")}
            className={selectClass}
            value={pending.minBlur ?? ""}
            onChange={(e) => set(withMinBlur(pending, e.target.value))}
          />
        </Field>
        <label className="flex items-center gap-2 self-end text-sm">
          <input type="checkbox" checked={pending.hasPeople === true} onChange={(e) => set(withHasPeople(pending, e.target.checked))} />
          {t("smartFilters.hasPeople")}
        </label>
      </div>
      <div className="flex justify-end gap-2">
        <button type="button" onClick={props.onClear} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-2 text-sm font-semibold">
          {t("smartFilters.clear")}
        </button>
        <button type="button" onClick={props.onApply} className="sorvi-cta rounded-full px-5 py-2 text-sm font-semibold">
          {t("smartFilters.apply")}
        </button>
      </div>
    </section>
  );
}
