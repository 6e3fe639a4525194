import { useId } from "react";
import { cn } from "@/lib/cn";
import { useT } from "@/lib/i18n/i18n";

export const kCaptureKinds = ["camera", "screenshot", "document", "reference", "unknown"] as const;
export type CaptureKind = (typeof kCaptureKinds)[number];

// The kind an item counts as: its stored kind lower-cased, "camera" when it has none.
export function currentCaptureKind(kind: string | null | undefined): string {
  const lower = (kind ?? "").trim().toLowerCase();
  return lower === "" ? "camera" : lower;
}

interface CaptureKindSelectProps {
  label: string;
  value: string;
  onChange: (kind: string) => void;
  disabled?: boolean;
  hideLabel?: boolean;
  className?: string;
}

// A choice among the five capture kinds, each by its own name.
export function CaptureKindSelect({ label, value, onChange, disabled, hideLabel, className }: CaptureKindSelectProps) {
  const t = useT();
  const id = useId();
  return (
    <div className={cn("flex flex-col gap-1", className)}>
      <label htmlFor={id} className={cn("text-xs font-medium text-sorvi-muted", hideLabel && "sr-only")}>
        {label}
      </label>
      <select
        id={id}
        value={value}
        disabled={disabled}
        onChange={(event) => onChange(event.target.value)}
        className="rounded-xl border border-sorvi-border bg-sorvi-elevated-high px-3 py-2 text-sm disabled:opacity-60"
      >
        {kCaptureKinds.map((kind) => (
          <option key={kind} value={kind}>
            {t(`captureKind.${kind}`)}
          </option>
        ))}
      </select>
    </div>
  );
}
