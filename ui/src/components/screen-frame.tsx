import type { ReactNode } from "react";

interface ScreenFrameProps {
  title: string;
  subtitle?: string;
  children?: ReactNode;
}

// The common head of a screen: a serif title and an optional subtitle over the body.
export function ScreenFrame({ title, subtitle, children }: ScreenFrameProps) {
  return (
    <section className="flex min-h-0 flex-1 flex-col gap-6 overflow-y-auto p-8" aria-label={title}>
      <header>
        <h1 className="font-serif text-3xl text-sorvi-ink">{title}</h1>
        {subtitle ? <p className="mt-1 text-sm text-sorvi-muted">{subtitle}</p> : null}
      </header>
      {children}
    </section>
  );
}
