import { X } from "lucide-react";
import { useEffect, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { cn } from "@/lib/cn";
import { useScrollLock } from "./use-scroll-lock";

interface ModalDialogProps {
  label: string;
  closeLabel: string;
  onClose: () => void;
  children: ReactNode;
  className?: string;
  // False while a layer above the dialog takes the keys (Escape closes that layer).
  keysActive?: boolean;
}

// A dialog over the page: Escape, a press outside its panel or its close button closes
// it, and the page does not scroll meanwhile.
export function ModalDialog({ label, closeLabel, onClose, children, className, keysActive = true }: ModalDialogProps) {
  useScrollLock();
  useEffect(() => {
    if (!keysActive) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      onClose();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose, keysActive]);
  return createPortal(
    <div
      role="presentation"
      className="fixed inset-0 z-[25] flex items-center justify-center bg-black/45 p-6"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div role="dialog" aria-modal="true" aria-label={label} className={cn("sorvi-panel relative flex max-h-full flex-col overflow-y-auto p-6 text-sorvi-ink", className)}>
        <button type="button" aria-label={closeLabel} onClick={onClose} className="absolute end-4 top-4 rounded-full bg-white/80 p-1.5 hover:bg-white">
          <X className="size-4" aria-hidden />
        </button>
        {children}
      </div>
    </div>,
    document.body,
  );
}
