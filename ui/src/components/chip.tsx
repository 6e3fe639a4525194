import type { ReactNode } from "react";
import { cn } from "@/lib/cn";

interface ChipProps {
  active?: boolean;
  onClick?: () => void;
  disabled?: boolean;
  title?: string;
  children: ReactNode;
  // Smaller text and padding, for rows of chips that must fit on one line.
  small?: boolean;
  className?: string;
}

// A rounded toggle button: quick filters, views, utility views.
export function Chip({ active = false, onClick, disabled, title, children, small = false, className }: ChipProps) {
  return (
    <button
      type="button"
      aria-pressed={active}
      onClick={onClick}
      disabled={disabled}
      title={title}
      className={cn(
        "inline-flex items-center gap-1.5 rounded-full border transition-colors disabled:opacity-50",
        small ? "px-2.5 py-1 text-xs" : "px-3.5 py-1.5 text-sm",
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
