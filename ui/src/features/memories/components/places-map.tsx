import { geoPath } from "d3-geo";
import { useMemo, useRef } from "react";
import { useElementSize } from "@/components/use-element-size";
import { useWorldCountries } from "@/components/places/use-world-countries";
import { useT } from "@/lib/i18n/i18n";
import { pinLabelText, type PlacePin } from "@/lib/place-pins";
import { clusterPins, frameMap, mapTitle } from "../places-map-view";
import { formatNumber } from "@/lib/i18n/locale-format";

interface PlacesMapProps {
  // False while the screen's first content is drawn: the box stays empty until then.
  drawn: boolean;
  pins: PlacePin[];
  hint: string | null;
  placesCount: number;
  onExploreAll: () => void;
}

// A small map of the places in the media list: country outlines, the country the
// pins lie in highlighted, and one mark per group of pins close on screen.
export function PlacesMap({ drawn, pins, hint, placesCount, onExploreAll }: PlacesMapProps) {
  const t = useT();
  const boxRef = useRef<HTMLDivElement>(null);
  const { width, height } = useElementSize(boxRef, 10);
  const countries = useWorldCountries();

  const drawing = useMemo(() => {
    if (!drawn) return null;
    const framing = frameMap(pins, countries, width, height);
    const path = geoPath(framing.projection);
    return {
      framing,
      shapes: countries.map((country) => ({ name: country.name, d: path(country.shape) ?? "", highlighted: country === framing.highlighted })),
      clusters: clusterPins(pins, (lonLat) => framing.projection(lonLat)),
    };
  }, [drawn, pins, countries, width, height]);

  const title = drawing
    ? mapTitle(pins, drawing.framing, {
        plain: t("memoryMap.title"),
        country: (name) => t("memoryMap.titleCountry", { name }),
        worldwide: t("memoryMap.titleWorldwide"),
        multi: (count) => t("memoryMap.titleMultiCount", { count }),
      }, countries)
    : t("memoryMap.title");

  return (
    <section className="sorvi-glass flex flex-col gap-3 rounded-3xl p-4" aria-label={title}>
      <header>
        <h2 className="font-serif text-lg text-sorvi-ink">{title}</h2>
        <p className="text-xs text-sorvi-muted">{t("memoryMap.placesVisited", { count: formatNumber(placesCount) })}</p>
      </header>
      <div ref={boxRef} className="relative h-56 w-full overflow-hidden rounded-2xl bg-[#eef6f4]">
        <svg width={width} height={height} role="img" aria-label={title} className="absolute inset-0">
          {drawing?.shapes.map((shape, index) => (
            <path
              key={`${shape.name}-${index}`}
              d={shape.d}
              fill={shape.highlighted ? "#ffe7d8" : "#fffaf2"}
              stroke={shape.highlighted ? "#e67e5f" : "#eadccc"}
              strokeWidth={shape.highlighted ? 1.2 : 0.6}
            />
          ))}
          {drawing?.clusters.map((cluster, index) => {
            const total = cluster.pins.reduce((sum, p) => sum + p.count, 0);
            const single = cluster.pins.length === 1;
            const label = single ? pinLabelText(cluster.pins[0].label, t) : t("memoryMap.clusterMultiPlaces", { count: cluster.pins.length });
            return (
              <g key={index} transform={`translate(${cluster.x},${cluster.y})`} data-testid="map-pin">
                <title>{t("memoryMap.clusterTooltip", { label, count: formatNumber(total) })}</title>
                <circle r={single ? 6.5 : 9.5} fill={single ? cluster.colour : "#e67e5f"} stroke="#fff" strokeWidth={2} />
                {single ? null : (
                  <text textAnchor="middle" dy="0.35em" fontSize={9} fontWeight={700} fill="#fff">
                    {formatNumber(cluster.pins.length)}
                  </text>
                )}
              </g>
            );
          })}
        </svg>
        {drawing && pins.length === 0 ? (
          <p className="absolute inset-x-4 bottom-3 rounded-xl bg-white/85 px-3 py-2 text-xs text-[#5f6875]">{hint ?? t("memoryMap.emptyDefault")}</p>
        ) : null}
      </div>
      <button type="button" onClick={onExploreAll} className="self-start text-sm font-semibold text-[#ef623f] hover:underline">
        {t("memoryMap.exploreAll")}
      </button>
    </section>
  );
}
