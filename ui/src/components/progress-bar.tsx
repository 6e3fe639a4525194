import { cn } from "@/lib/cn";

interface ProgressBarProps {
  // Percent filled (0 to 100), or null for a bar that only shows that work goes on.
  percent: number | null;
  label: string;
  className?: string;
}

export function ProgressBar({ percent, label, className }: ProgressBarProps) {
  const clamped = percent === null ? null : Math.min(100, Math.max(0, percent));
  return (
    <div
      role="progressbar"
      aria-label={label}
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={clamped ?? undefined}
      className={cn("h-1.5 w-full overflow-hidden rounded-full bg-sorvi-border/60", className)}
    >
      {clamped === null ? (
        <div className="sorvi-progress-indeterminate h-full bg-sorvi-accent" />
      ) : (
        <div className="h-full rounded-full bg-sorvi-accent transition-[width]" style={{ width: `${clamped}%` }} />
      )}
    </div>
  );
}
