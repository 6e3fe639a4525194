import { useMemo, type Ref } from "react";
import { useT } from "@/lib/i18n/i18n";
import { personCandidates } from "@/lib/people-filter";
import type { PersonSummary } from "@/types/records";
import { Combobox } from "./combobox";

interface PersonNameFieldProps {
  label: string;
  value: string;
  onChange: (text: string) => void;
  people: PersonSummary[];
  // Enter with no person highlighted (a picked person fills the field).
  onSubmit: (name: string) => void;
  disabled?: boolean;
  inputRef?: Ref<HTMLInputElement>;
  className?: string;
}

// A name field that offers the people whose names start with (else contain) the typed
// text, each with the number of photos they are in; the list floats above the page.
export function PersonNameField({ label, value, onChange, people, onSubmit, disabled, inputRef, className }: PersonNameFieldProps) {
  const t = useT();
  const candidates = useMemo(() => personCandidates(people, value), [people, value]);
  const counts = useMemo(() => new Map(candidates.map((p) => [p.displayName, p.faceCount])), [candidates]);
  return (
    <Combobox
      floating
      hideLabel
      label={label}
      placeholder={label}
      value={value}
      onChange={onChange}
      options={candidates.map((p) => p.displayName)}
      highlight="none"
      disabled={disabled}
      inputRef={inputRef}
      className={className}
      onChoose={onChange}
      onEnter={() => onSubmit(value)}
      renderOption={(name) => (
        <span className="flex justify-between gap-2">
          <span>{name}</span>
          <span className="text-sorvi-muted">{t("lightbox.facesInPerson", { count: counts.get(name) ?? 0 })}</span>
        </span>
      )}
    />
  );
}
