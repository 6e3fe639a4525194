import { cn } from "@/lib/cn";
import { useT } from "@/lib/i18n/i18n";

// Five dots: the current one large in the accent colour, done ones paler, later faint.
export function StepIndicator({ step, total }: { step: number; total: number }) {
  const t = useT();
  return (
    <ol className="flex items-center gap-2">
      {Array.from({ length: total }, (_, index) => (
        <li
          key={index}
          aria-label={t("onboarding.stepIndicator", { current: index + 1, total })}
          aria-current={index === step ? "step" : undefined}
          className={cn(
            "rounded-full transition-all",
            index === step ? "size-3 bg-sorvi-accent" : "size-2",
            index < step && "bg-sorvi-accent/50",
            index > step && "bg-white/25",
          )}
        />
      ))}
    </ol>
  );
}
