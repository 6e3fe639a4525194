import { motion } from "motion/react";
import { OverlayLayer } from "@/components/overlay-layer";
import { useT } from "@/lib/i18n/i18n";
import { patchShell } from "./shell-store";

const kHelpLines = ["help.peopleWall", "help.duplicates", "help.sort", "help.library", "help.calendar"];

// The shortcuts card; a click beside it closes it.
export function HelpOverlay() {
  const t = useT();
  return (
    <OverlayLayer level="help" label={t("help.title")} className="bg-black/45" onBackdropClick={() => patchShell({ helpOpen: false })}>
      <motion.div
        initial={{ opacity: 0, y: 8 }}
        animate={{ opacity: 1, y: 0 }}
        className="sorvi-panel flex w-full max-w-md flex-col gap-3 p-6"
      >
        <h2 className="font-serif text-xl">{t("help.title")}</h2>
        <p className="flex items-center gap-3 text-sm">
          <kbd className="rounded-md border border-sorvi-border bg-sorvi-elevated-high px-2 py-0.5 font-mono">?</kbd>
          {t("help.toggle")}
        </p>
        <ul className="flex list-disc flex-col gap-1 ps-5 text-sm text-sorvi-muted">
          {kHelpLines.map((key) => (
            <li key={key}>{t(key)}</li>
          ))}
        </ul>
      </motion.div>
    </OverlayLayer>
  );
}
