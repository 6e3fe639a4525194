import { Search } from "lucide-react";
import { cn } from "@/lib/cn";
import { HintWideInput } from "./hint-wide-input";

interface SearchFieldProps {
  label: string;
  value: string;
  onChange: (text: string) => void;
  // Enter in the field.
  onEnter?: () => void;
  className?: string;
}

// A search box with its magnifier; its label is also its placeholder, never cut: the box
// grows to hold it, so a class that fixes its width would cut it again (give a least
// width instead).
export function SearchField({ label, value, onChange, onEnter, className }: SearchFieldProps) {
  return (
    <label className={cn("sorvi-glass flex max-w-full items-center gap-2 rounded-2xl px-4 py-2.5", className)}>
      <Search className="size-4 shrink-0 text-sorvi-muted" aria-hidden />
      <HintWideInput
        type="search"
        value={value}
        placeholder={label}
        aria-label={label}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") onEnter?.();
        }}
        inputClassName="placeholder:text-sorvi-muted"
      />
    </label>
  );
}
