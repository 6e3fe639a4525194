import { memo, useMemo } from "react";
import { useT } from "@/lib/i18n/i18n";
import { formatNumber } from "@/lib/i18n/locale-format";
import { pinId, pinLabelText } from "@/lib/place-pins";
import type { ShownPin } from "./flat-geometry";

const kPinPath = "M10 0C5.6 0 2 3.4 2 7.7 2 13.2 10 20 10 20s8-6.8 8-12.3C18 3.4 14.4 0 10 0zm0 4.6a3.1 3.1 0 1 1 0 6.2 3.1 3.1 0 0 1 0-6.2z";

const holds = (p: ShownPin, id: string | null) => id !== null && p.members.some((member) => pinId(member) === id);

// A crowd shown as one: a disc with the number of its places, at its biggest place.
function ClusterMark({ p, selected, k }: { p: ShownPin; selected: boolean; k: number }) {
  const t = useT();
  const items = p.members.reduce((sum, member) => sum + member.count, 0);
  const label = t("memoryMap.clusterMultiPlaces", { count: p.members.length });
  return (
    <g transform={`translate(${p.x},${p.y}) scale(${1 / k})`} data-pin-id={p.id} data-count={items} data-group={p.group} data-places={p.members.length} style={{ cursor: "zoom-in" }}>
      <title>{t("memoryMap.clusterTooltip", { label, count: items })}</title>
      <circle r={selected ? 15 : 13} fill="#e67e5f" stroke="#ffffff" strokeWidth={selected ? 3 : 2} />
      <text textAnchor="middle" dy="0.35em" fontSize={11} fontWeight={700} fill="#ffffff">
        {formatNumber(p.members.length)}
      </text>
    </g>
  );
}

// The pins at a fixed size on screen: a white disc, the pin symbol in the pin's colour
// with its point on the place, and a dot; a crowd that could not be spread out on land
// as one numbered disc. What is drawn takes the clicks, and nothing else: a click on a
// pin opens that pin's place. The selected pin is drawn last, on top.
export const PinsLayer = memo(function PinsLayer({ shown, selectedPinId, k }: { shown: ShownPin[]; selectedPinId: string | null; k: number }) {
  const t = useT();
  const ordered = useMemo(() => [...shown.filter((p) => !holds(p, selectedPinId)), ...shown.filter((p) => holds(p, selectedPinId))], [shown, selectedPinId]);
  return (
    <g data-layer="pins">
      {ordered.map((p) => {
        const selected = holds(p, selectedPinId);
        if (p.members.length > 1) return <ClusterMark key={p.id} p={p} selected={selected} k={k} />;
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
