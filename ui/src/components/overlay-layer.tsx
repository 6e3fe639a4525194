import type { ReactNode } from "react";
import { cn } from "@/lib/cn";

interface OverlayLayerProps {
  // Stacking order among the shell's layers; higher covers lower.
  // "screen" is a screen's own dialog, under the viewer it may open; "box" is one of
  // the shell's message boxes, above everything.
  level: "box" | "dialog" | "onboarding" | "help" | "viewer" | "screen";
  label: string;
  // "alertdialog" for a box that asks for an answer before anything else.
  role?: "dialog" | "alertdialog";
  onBackdropClick?: () => void;
  className?: string;
  children: ReactNode;
}

const kLevels = { screen: "z-20", viewer: "z-30", help: "z-40", onboarding: "z-50", dialog: "z-[70]", box: "z-[90]" } as const;

// A full-window modal layer; a click on the backdrop itself (not on the content)
// reaches onBackdropClick.
export function OverlayLayer({ level, label, role = "dialog", onBackdropClick, className, children }: OverlayLayerProps) {
  return (
    <div
      role={role}
      aria-modal="true"
      aria-label={label}
      className={cn("fixed inset-0 flex items-center justify-center p-6", kLevels[level], className)}
      onClick={(event) => {
        if (event.target === event.currentTarget) onBackdropClick?.();
      }}
    >
      {children}
    </div>
  );
}
