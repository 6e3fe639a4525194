import { useId } from "react";
import { cn } from "@/lib/cn";
import { useLanguage, useT } from "@/lib/i18n/i18n";
import { kLanguageCodes, type LanguageCode } from "@/lib/i18n/languages";

interface LanguagePickerProps {
  label: string;
  onChange: (code: LanguageCode) => void;
  // Codes offered as one-click buttons beside the list.
  quickCodes?: LanguageCode[];
}

// The fifteen interface languages by their own names, the current one selected.
export function LanguagePicker({ label, onChange, quickCodes = [] }: LanguagePickerProps) {
  const t = useT();
  const language = useLanguage();
  const id = useId();
  return (
    <div className="flex flex-wrap items-center gap-3">
      <label htmlFor={id} className="text-sm font-medium text-sorvi-muted">
        {label}
      </label>
      <select
        id={id}
        value={language}
        onChange={(event) => onChange(event.target.value as LanguageCode)}
        className="rounded-xl border border-sorvi-border bg-sorvi-elevated-high px-3 py-2 text-sm"
      >
        {kLanguageCodes.map((code) => (
          <option key={code} value={code}>
            {t(`languageNames.${code}`)}
          </option>
        ))}
      </select>
      {quickCodes.map((code) => (
        <button
          key={code}
          type="button"
          aria-pressed={code === language}
          onClick={() => onChange(code)}
          className={cn(
            "rounded-full border px-3 py-1 text-sm",
            code === language ? "border-[#f2c9b3] bg-[#ffe7d8] text-[#ef623f]" : "border-sorvi-border",
          )}
        >
          {t(`languageNames.${code}`)}
        </button>
      ))}
    </div>
  );
}
