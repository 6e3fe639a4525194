import type { ReactNode } from "react";
import { cn } from "@/lib/cn";

interface ChipProps {
  active?: boolean;
  onClick?: () => void;
  disabled?: boolean;
  title?: string;
  children: ReactNode;
  className?: string;
}

// A rounded toggle button: quick filters, views, utility views.
export function Chip({ active = false, onClick, disabled, title, children, className }: ChipProps) {
  return (
    <button
      type="button"
      aria-pressed={active}
      onClick={onClick}
      disabled={disabled}
      title={title}
      className={cn(
        "inline-flex items-center gap-1.5 rounded-full border px-3.5 py-1.5 text-sm transition-colors disabled:opacity-50",
        active
          ? "border-[#f2c9b3] bg-[#ffe7d8] font-semibold text-[#ef623f]"
          : "border-sorvi-border bg-white/70 text-sorvi-ink hover:bg-sorvi-elevated",
        className,
      )}
    >
      {children}
    </button>
  );
}
