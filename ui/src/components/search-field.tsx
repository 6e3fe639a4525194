import { Search } from "lucide-react";
import { cn } from "@/lib/cn";

interface SearchFieldProps {
  label: string;
  value: string;
  onChange: (text: string) => void;
  // Enter in the field.
  onEnter?: () => void;
  className?: string;
}

// A search box with its magnifier; its label is also its placeholder.
export function SearchField({ label, value, onChange, onEnter, className }: SearchFieldProps) {
  return (
    <label className={cn("sorvi-glass flex items-center gap-2 rounded-2xl px-4 py-2.5", className)}>
      <Search className="size-4 text-sorvi-muted" aria-hidden />
      <input
        type="search"
        value={value}
        placeholder={label}
        aria-label={label}
        onChange={(event) => onChange(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") onEnter?.();
        }}
        className="w-full bg-transparent text-sm outline-none placeholder:text-sorvi-muted"
      />
    </label>
  );
}
