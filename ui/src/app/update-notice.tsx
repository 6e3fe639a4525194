import { X } from "lucide-react";
import { useEffect, useState } from "react";
import { ProgressBar } from "@/components/progress-bar";
import { useT } from "@/lib/i18n/i18n";
import { useAppStore } from "@/store/app-store";
import { checkForUpdate, installUpdate, readDismissedUpdate, relaunch, writeDismissedUpdate } from "@/platform";
import type { UpdateInfo } from "@/types/records";
import { downloadPercent } from "./update-progress";

// The update offered at start, unless the user already dismissed that version. The
// update server is asked only once the user accepted the agreement, which names the
// check: a first run says what goes online before anything does.
function useOfferedUpdate(): [UpdateInfo | null, (update: UpdateInfo | null) => void] {
  const [update, setUpdate] = useState<UpdateInfo | null>(null);
  const agreed = useAppStore((s) => s.settings?.eulaAccepted === true);
  useEffect(() => {
    if (!agreed) return undefined;
    let alive = true;
    // A check that fails at start offers nothing; the settings screen says why.
    checkForUpdate()
      .then((offered) => {
        if (alive && offered && offered.version !== readDismissedUpdate()) setUpdate(offered);
      })
      .catch(() => undefined);
    return () => {
      alive = false;
    };
  }, [agreed]);
  return [update, setUpdate];
}

export function UpdateNotice() {
  const t = useT();
  const [update, setUpdate] = useOfferedUpdate();
  const [installing, setInstalling] = useState(false);
  const [percent, setPercent] = useState<number | null>(null);
  const [failed, setFailed] = useState(false);
  if (!update) return null;

  const dismiss = () => {
    writeDismissedUpdate(update.version);
    setUpdate(null);
  };
  const install = async () => {
    if (installing) return;
    setInstalling(true);
    setFailed(false);
    setPercent(0);
    try {
      await installUpdate((progress) => setPercent(downloadPercent(progress)));
      setPercent(100);
      relaunch();
    } catch {
      setFailed(true);
      setInstalling(false);
      setPercent(null);
    }
  };

  const title = t("settings.updateAvailableTitle", { version: update.version });
  return (
    <aside aria-label={title} className="sorvi-panel fixed end-6 top-6 z-[60] flex w-96 flex-col gap-3 p-5">
      <div className="flex items-start justify-between gap-3">
        <h2 className="font-semibold">{title}</h2>
        {installing ? null : (
          <button type="button" aria-label={t("settings.updateLater")} onClick={dismiss} className="text-sorvi-muted">
            <X className="size-4" aria-hidden />
          </button>
        )}
      </div>
      <p className="text-sm text-sorvi-muted">{t("settings.updateAvailableBody")}</p>
      {percent !== null ? (
        <div className="flex flex-col gap-1 text-xs">
          <span>
            {t("settings.updateDownloading")} {percent}%
          </span>
          <ProgressBar percent={percent} label={t("settings.updateDownloading")} />
        </div>
      ) : null}
      {failed ? <p className="text-xs text-sorvi-error">{t("settings.updateUnavailable")}</p> : null}
      <div className="flex justify-end gap-2">
        <button type="button" disabled={installing} onClick={dismiss} className="rounded-full px-4 py-1.5 text-sm disabled:opacity-50">
          {t("settings.updateLater")}
        </button>
        <button
          type="button"
          disabled={installing}
          onClick={() => void install()}
          className="sorvi-cta rounded-full px-4 py-1.5 text-sm font-semibold disabled:opacity-50"
        >
          {t("settings.updateNow")}
        </button>
      </div>
    </aside>
  );
}
