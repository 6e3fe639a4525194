import { memo, useMemo } from "react";
import { useT } from "@/lib/i18n/i18n";
import { formatNumber } from "@/lib/i18n/locale-format";
import { pinLabelText } from "@/lib/place-pins";
import type { ShownPin } from "./flat-geometry";

const kPinPath = "M10 0C5.6 0 2 3.4 2 7.7 2 13.2 10 20 10 20s8-6.8 8-12.3C18 3.4 14.4 0 10 0zm0 4.6a3.1 3.1 0 1 1 0 6.2 3.1 3.1 0 0 1 0-6.2z";

// The pins at a fixed size on screen: a white disc, the pin symbol in the pin's colour
// with its point on the place, and a dot. What is drawn takes the clicks, and nothing
// else: a click on a pin opens that pin's place. The selected pin is drawn last, on
// top.
export const PinsLayer = memo(function PinsLayer({ shown, selectedPinId, k }: { shown: ShownPin[]; selectedPinId: string | null; k: number }) {
  const t = useT();
  const ordered = useMemo(() => [...shown.filter((p) => p.id !== selectedPinId), ...shown.filter((p) => p.id === selectedPinId)], [shown, selectedPinId]);
  return (
    <g data-layer="pins">
      {ordered.map((p) => {
        const selected = p.id === selectedPinId;
        return (
          <g
            key={p.id}
            transform={`translate(${p.x},${p.y}) scale(${1 / k})`}
            data-pin-id={p.id}
            data-count={p.pin.count}
            data-group={p.group}
            data-shift={Math.round(p.shift)}
            style={{ cursor: "pointer" }}
          >
            <title>{t("placesExplorer.pinTooltip", { label: pinLabelText(p.pin.label, t), count: formatNumber(p.pin.count) })}</title>
            <circle r={selected ? 13 : 10} fill="#ffffff" stroke={selected ? "rgba(239,98,63,0.55)" : "rgba(0,0,0,0.14)"} strokeWidth={selected ? 2 : 1} />
            <path d={kPinPath} transform="scale(0.82) translate(-10,-20)" fill={p.colour} fillRule="evenodd" />
            <circle r={selected ? 2.6 : 2} fill={p.colour} />
          </g>
        );
      })}
    </g>
  );
});
