// The shell's message boxes and questions where the shell has no window of its own
// (the browser door): the core sends each as "shell-dialog" and waits for the page's
// answer. One box is shown at a time, the oldest first; a box answered in another page
// ("shell-dialog-closed") closes here too.

import { useCallback, useEffect, useRef, useState } from "react";
import { AlertTriangle, Info, XCircle } from "lucide-react";
import { OverlayLayer } from "@/components/overlay-layer";
import { useT } from "@/lib/i18n/i18n";
import { answerShellDialog, onCoreEvent } from "@/platform";
import type { ShellDialog } from "@/types/records";

const kIcons = { info: Info, warning: AlertTriangle, error: XCircle } as const;

// The boxes waiting for an answer, oldest first; a box sent again (a page that listened
// anew) is not shown twice.
function useWaitingBoxes(): [ShellDialog[], (id: number) => void] {
  const [boxes, setBoxes] = useState<ShellDialog[]>([]);
  const remove = useCallback((id: number) => setBoxes((before) => before.filter((box) => box.id !== id)), []);
  useEffect(() => {
    const unlistenOpened = onCoreEvent("shell-dialog", (box) =>
      setBoxes((before) => (before.some((b) => b.id === box.id) ? before : [...before, box])),
    );
    const unlistenClosed = onCoreEvent("shell-dialog-closed", ({ id }) => remove(id));
    return () => {
      unlistenOpened();
      unlistenClosed();
    };
  }, [remove]);
  return [boxes, remove];
}

export function ShellDialogs() {
  const t = useT();
  const [boxes, remove] = useWaitingBoxes();
  const box = boxes[0] ?? null;
  const safeChoice = useRef<HTMLButtonElement>(null);

  const answer = (yes: boolean) => {
    if (!box) return;
    remove(box.id);
    void answerShellDialog(box.id, yes);
  };

  // The safe choice has the focus: No for a question, OK for a message.
  const boxId = box?.id ?? null;
  useEffect(() => {
    if (boxId !== null) safeChoice.current?.focus();
  }, [boxId]);
  useEffect(() => {
    if (boxId === null) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      // Closing a box is dismissing it, and answering No to a question.
      remove(boxId);
      void answerShellDialog(boxId, false);
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [boxId, remove]);

  if (!box) return null;
  const Icon = kIcons[box.kind] ?? Info;
  const button = "rounded-full px-5 py-2 text-sm font-semibold";
  return (
    <OverlayLayer level="box" role="alertdialog" label={box.title} className="bg-black/50">
      <div className="sorvi-panel flex max-w-lg flex-col gap-4 p-6" data-testid="shell-dialog">
        <div className="flex items-start gap-3">
          <Icon className={box.kind === "info" ? "size-6 shrink-0 text-sorvi-accent-strong" : "size-6 shrink-0 text-sorvi-error"} aria-hidden />
          <div className="flex min-w-0 flex-col gap-1">
            <h2 className="font-serif text-xl">{box.title}</h2>
            <p className="whitespace-pre-wrap break-words text-sm leading-relaxed">{box.message}</p>
          </div>
        </div>
        <div className="flex justify-end gap-2">
          {box.question ? (
            <>
              <button ref={safeChoice} type="button" onClick={() => answer(false)} className={`${button} border border-sorvi-border bg-white`}>
                {t("shellDialog.no")}
              </button>
              <button type="button" onClick={() => answer(true)} className={`${button} sorvi-cta`}>
                {t("shellDialog.yes")}
              </button>
            </>
          ) : (
            <button ref={safeChoice} type="button" onClick={() => answer(true)} className={`${button} sorvi-cta`}>
              {t("shellDialog.ok")}
            </button>
          )}
        </div>
      </div>
    </OverlayLayer>
  );
}
