// The renderer's style types under our names, taken from the options its map accepts.

import type { MapOptions } from "maplibre-gl";

export type GlobeStyleDocument = Exclude<MapOptions["style"], string | undefined>;

type AnyLayer = GlobeStyleDocument["layers"][number];
export type LayerOfType<T extends AnyLayer["type"]> = Extract<AnyLayer, { type: T }>;

// An expression is the array form of a data-driven value, such as a symbol's sort key.
type SortKey = NonNullable<NonNullable<LayerOfType<"symbol">["layout"]>["symbol-sort-key"]>;
export type StyleExpression = Extract<SortKey, unknown[]>;
