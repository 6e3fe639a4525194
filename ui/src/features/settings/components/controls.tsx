import type { ReactNode } from "react";
import { cn } from "@/lib/cn";
import { useT } from "@/lib/i18n/i18n";

// An on/off switch with its label (and an optional "Optional" mark and hint).
export function Switch({
  label,
  checked,
  onChange,
  disabled = false,
  optional = false,
  hint,
}: {
  label: string;
  checked: boolean;
  onChange: (next: boolean) => void;
  disabled?: boolean;
  optional?: boolean;
  hint?: string;
}) {
  const t = useT();
  return (
    <div className={cn("flex items-start justify-between gap-4 py-2", disabled && "opacity-50")}>
      <div className="text-sm">
        <span className="font-semibold">{label}</span>
        {optional ? <span className="ms-2 rounded-full bg-sorvi-elevated px-2 py-0.5 text-xs text-sorvi-muted">{t("common.optional")}</span> : null}
        {hint ? <p className="text-xs text-sorvi-muted">{hint}</p> : null}
      </div>
      <button
        type="button"
        role="switch"
        aria-checked={checked}
        aria-label={label}
        disabled={disabled}
        onClick={() => onChange(!checked)}
        className={cn("relative h-6 w-11 shrink-0 rounded-full transition-colors", checked ? "bg-[#ef623f]" : "bg-sorvi-border")}
      >
        <span className={cn("absolute top-0.5 size-5 rounded-full bg-white shadow transition-all", checked ? "start-5" : "start-0.5")} />
      </button>
    </div>
  );
}

export function SettingsSection({ title, body, children, label }: { title: string; body?: string; children: ReactNode; label?: string }) {
  return (
    <section className="sorvi-panel flex flex-col gap-3 p-6" aria-label={label ?? title}>
      <header>
        <h2 className="font-serif text-xl">{title}</h2>
        {body ? <p className="text-sm text-sorvi-muted">{body}</p> : null}
      </header>
      {children}
    </section>
  );
}
