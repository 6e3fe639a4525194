import type { ReactNode } from "react";
import { Combobox } from "./combobox";

interface AddFieldProps {
  placeholder: string;
  addLabel: string;
  value: string;
  onChange: (text: string) => void;
  options: string[];
  // Adds a value: a chosen option, or the typed text (Enter with nothing highlighted,
  // or the button).
  onAdd: (value: string) => void;
  busy?: boolean;
  renderOption?: (option: string) => ReactNode;
}

// A field that adds what is typed or picked, with its Add button (usable once the
// field holds more than blanks).
export function AddField({ placeholder, addLabel, value, onChange, options, onAdd, busy = false, renderOption }: AddFieldProps) {
  return (
    <div className="flex items-end gap-2">
      <Combobox
        className="flex-1"
        hideLabel
        label={placeholder}
        placeholder={placeholder}
        value={value}
        onChange={onChange}
        options={options}
        highlight="none"
        disabled={busy}
        onChoose={onAdd}
        onEnter={() => onAdd(value)}
        renderOption={renderOption}
      />
      <button
        type="button"
        disabled={busy || value.trim() === ""}
        onClick={() => onAdd(value)}
        className="rounded-xl border border-sorvi-border bg-white px-3 py-2 text-sm font-semibold disabled:opacity-50"
      >
        {addLabel}
      </button>
    </div>
  );
}
