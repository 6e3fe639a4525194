import { useState } from "react";
import { Spinner } from "@/components/spinner";
import { StatusLine } from "@/components/status-line";
import { errorText } from "@/lib/error-text";
import { indoorOutdoorText } from "@/lib/format";
import { keyExists, useT } from "@/lib/i18n/i18n";
import { sceneLabels, smartLabelName } from "@/lib/scene-labels";
import { core } from "@/platform";
import type { MediaItem } from "@/types/records";
import { scorePercent } from "../viewer-figures";
import { formatNumber } from "@/lib/i18n/locale-format";

interface SceneLabelsSectionProps {
  item: MediaItem;
  advanced: boolean;
  onUpdated: (item: MediaItem) => void;
}

// The scene labels the on-device analysis gave the item, and a way to run it for one
// photo. Labels are read-only here.
export function SceneLabelsSection({ item, advanced, onUpdated }: SceneLabelsSectionProps) {
  const t = useT();
  const [busy, setBusy] = useState(false);
  const [status, setStatus] = useState<string | null>(null);
  const labels = sceneLabels(item.sceneTags);
  const name = (label: string) => smartLabelName(label, { exists: keyExists, t });
  const indoorOutdoor = indoorOutdoorText(item.indoorOutdoor, t);
  const indoorLine = advanced && indoorOutdoor ? (
    <p className="text-xs">
      {t("lightbox.indoorOutdoor")} {indoorOutdoor}
    </p>
  ) : null;

  const run = async () => {
    setBusy(true);
    setStatus(null);
    try {
      onUpdated(await core.runAiHeuristicOne(item.id));
    } catch (failure) {
      setStatus(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="flex flex-col gap-2" aria-label={t("lightbox.autoScene")}>
      <h3 className="text-sm font-semibold">{t("lightbox.autoScene")}</h3>
      <p className="text-xs text-sorvi-muted">{advanced ? t("lightbox.autoSceneBody") : t("lightbox.autoSceneSimple")}</p>
      {item.mediaType === "photo" ? (
        <button type="button" disabled={busy} onClick={() => void run()} className="inline-flex w-fit items-center gap-2 rounded-full border border-sorvi-border bg-white px-3 py-1.5 text-xs font-semibold disabled:opacity-60">
          {busy ? <Spinner className="size-3" /> : null}
          {t("lightbox.runSceneTags")}
        </button>
      ) : (
        <p className="text-xs text-sorvi-muted">{t("lightbox.scenePhotoOnly")}</p>
      )}
      {labels.length === 0 ? (
        <>
          <p className="text-xs text-sorvi-muted">{t("lightbox.noSceneLabels")}</p>
          {indoorLine}
        </>
      ) : advanced ? (
        <>
          <details className="text-xs">
            <summary className="cursor-pointer font-semibold">{t("lightbox.moreDetails")}</summary>
            <ul className="mt-1 flex flex-wrap gap-1.5">
              {labels.map((label) => {
                const pct = scorePercent(label.score);
                return (
                  <li
                    key={label.label}
                    title={label.score > 0 ? t("lightbox.confidence", { pct: Math.round(label.score * 100) }) : undefined}
                    className="rounded-full bg-[#e4f4ef] px-2 py-0.5"
                  >
                    {name(label.label)}
                    {pct !== null ? ` ${formatNumber(pct)}%` : ""}
                  </li>
                );
              })}
            </ul>
          </details>
          {indoorLine}
        </>
      ) : (
        <ul className="flex flex-wrap gap-1.5 text-xs">
          {labels.map((label) => (
            <li key={label.label} className="rounded-full bg-[#e4f4ef] px-2 py-0.5">
              {name(label.label)}
            </li>
          ))}
        </ul>
      )}
      <StatusLine text={status} tone="error" />
    </section>
  );
}
