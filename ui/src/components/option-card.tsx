import { cn } from "@/lib/cn";

interface OptionCardProps {
  active: boolean;
  onClick: () => void;
  title: string;
  hint?: string;
}

// One of a few choices shown side by side as cards, the current one highlighted.
export function OptionCard({ active, onClick, title, hint }: OptionCardProps) {
  return (
    <button
      type="button"
      aria-pressed={active}
      onClick={onClick}
      className={cn(
        "flex flex-col items-start rounded-2xl border px-3 py-2 text-start text-sm",
        active ? "border-[#f2c9b3] bg-[#ffe7d8]" : "border-sorvi-border bg-white/70",
      )}
    >
      <span className="font-semibold">{title}</span>
      {hint ? <span className="text-xs text-sorvi-muted">{hint}</span> : null}
    </button>
  );
}
