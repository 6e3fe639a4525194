import { useState, type ReactNode } from "react";
import { OverlayLayer } from "@/components/overlay-layer";
import { useT } from "@/lib/i18n/i18n";

interface DialogFrameProps {
  title: string;
  subtitle?: string;
  onClose: () => void;
  // Above the scrolling body: a filter note, a session bar.
  head?: ReactNode;
  // The body, given the element that scrolls it (for lists drawn only near the view).
  children: (scrollElement: HTMLElement | null) => ReactNode;
}

// A clean-up dialog: a click outside it or its Close button closes it; the viewer and
// the comparison it opens show above it.
export function DialogFrame({ title, subtitle, onClose, head, children }: DialogFrameProps) {
  const t = useT();
  const [scrollElement, setScrollElement] = useState<HTMLElement | null>(null);
  return (
    <OverlayLayer level="screen" label={title} onBackdropClick={onClose} className="bg-black/40">
      <section className="sorvi-panel flex max-h-full w-full max-w-6xl flex-col gap-4 p-6">
        <header className="flex items-start justify-between gap-4">
          <div>
            <h2 className="font-serif text-2xl">{title}</h2>
            {subtitle ? <p className="mt-1 text-sm text-sorvi-muted">{subtitle}</p> : null}
          </div>
          <button type="button" onClick={onClose} className="rounded-full border border-sorvi-border bg-white/70 px-4 py-1.5 text-sm font-semibold">
            {t("common.close")}
          </button>
        </header>
        {head}
        <div ref={setScrollElement} className="min-h-0 flex-1 overflow-y-auto pr-1">
          {children(scrollElement)}
        </div>
      </section>
    </OverlayLayer>
  );
}
