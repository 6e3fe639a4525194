import type { ReactNode } from "react";
import { cn } from "@/lib/cn";
import { formatNumber } from "@/lib/i18n/locale-format";

interface StatCardProps {
  label: string;
  value: ReactNode;
  detail?: string;
  onClick?: () => void;
  // A low card, its figure beside its label, for screens whose content must start high.
  compact?: boolean;
  className?: string;
}

// A figure with its label and a short line under it; clickable when it leads somewhere.
export function StatCard({ label, value: figure, detail, onClick, compact = false, className }: StatCardProps) {
  const value = typeof figure === "number" ? formatNumber(figure) : figure;
  const body = compact ? (
    <>
      <span className="flex w-full items-baseline justify-between gap-2">
        <span className="truncate text-xs font-medium uppercase tracking-wide text-sorvi-muted">{label}</span>
        <span className="font-serif text-xl leading-none text-sorvi-ink">{value}</span>
      </span>
      {detail ? <span className="truncate text-xs text-[#5f6875]">{detail}</span> : null}
    </>
  ) : (
    <>
      <span className="text-xs font-medium uppercase tracking-wide text-sorvi-muted">{label}</span>
      <span className="font-serif text-3xl text-sorvi-ink">{value}</span>
      {detail ? <span className="text-xs text-[#5f6875]">{detail}</span> : null}
    </>
  );
  const classes = cn(
    "sorvi-glass flex flex-col items-start text-start",
    compact ? "gap-0.5 rounded-2xl px-3 py-2" : "gap-1 rounded-3xl p-4",
    className,
  );
  if (onClick) {
    return (
      <button type="button" onClick={onClick} className={cn(classes, "transition-transform hover:-translate-y-0.5")}>
        {body}
      </button>
    );
  }
  return (
    <div role="group" aria-label={label} className={classes}>
      {body}
    </div>
  );
}
