// The globe's style document: satellite imagery, city dots and names in the interface
// language, and the explorer's pins, all from the map data served with the interface.

import type { FeatureCollection, Point } from "geojson";
import { pinId, type PlacePin } from "@/lib/place-pins";
import { kPinColours } from "@/lib/map/pin-colours";
import { nameField } from "../localized-name";
import type { GlobeStyleDocument, StyleExpression } from "./style-types";

export const kImageryCredit = "Imagery: NASA Blue Marble Next Generation (public domain)";

const rank: StyleExpression = ["to-number", ["coalesce", ["get", "LABELRANK"], 99], 99];

// The label text: the language's name field, else NAME.
export function cityLabelText(language: string): StyleExpression {
  const field = nameField(language);
  return field === "NAME" ? ["to-string", ["get", "NAME"]] : ["to-string", ["coalesce", ["get", field], ["get", "NAME"]]];
}

// The style for a language. `origin` prefixes every data address: tiles are fetched
// by the renderer's workers, which do not resolve addresses against the page.
export function globeStyle(language: string, origin: string): GlobeStyleDocument {
  return {
    version: 8,
    glyphs: `${origin}/globe/glyphs/{fontstack}/{range}.pbf`,
    sources: {
      bmng: {
        type: "raster",
        tiles: [`${origin}/globe/imagery/{z}/{x}/{y}.webp`],
        tileSize: 256,
        minzoom: 0,
        maxzoom: 5,
        attribution: kImageryCredit,
      },
      cities: { type: "vector", tiles: [`${origin}/globe/cities-tiles/{z}/{x}/{y}.pbf`], minzoom: 0, maxzoom: 5 },
      pins: { type: "geojson", data: { type: "FeatureCollection", features: [] } },
    },
    sky: { "atmosphere-blend": ["interpolate", ["linear"], ["zoom"], 0, 1, 4.5, 0.2, 6, 0] },
    projection: { type: "globe" },
    layers: [
      { id: "bg", type: "background", paint: { "background-color": "#0a0d12" } },
      { id: "imagery", type: "raster", source: "bmng", paint: { "raster-fade-duration": 250, "raster-resampling": "linear" } },
      {
        id: "cities-dot",
        type: "circle",
        source: "cities",
        "source-layer": "cities",
        minzoom: 1.6,
        filter: ["<=", rank, 8],
        paint: {
          "circle-radius": ["interpolate", ["linear"], ["zoom"], 1.6, 1.2, 4, 2, 6, 2.6],
          "circle-color": "rgba(255,255,255,0.85)",
          "circle-stroke-color": "rgba(0,0,0,0.45)",
          "circle-stroke-width": 0.6,
        },
      },
      {
        id: "cities-label",
        type: "symbol",
        source: "cities",
        "source-layer": "cities",
        minzoom: 1.6,
        filter: [
          "any",
          ["all", ["<", ["zoom"], 2.6], ["<=", rank, 2]],
          ["all", [">=", ["zoom"], 2.6], ["<", ["zoom"], 4], ["<=", rank, 4]],
          ["all", [">=", ["zoom"], 3], ["<=", rank, 8]],
        ],
        layout: {
          "text-field": cityLabelText(language),
          "text-font": ["Noto Sans Regular"],
          // Placed in ascending key order: the most populous place goes first.
          "symbol-sort-key": ["-", 0, ["to-number", ["coalesce", ["get", "POP_MAX"], 0], 0]],
          "text-size": ["interpolate", ["linear"], ["zoom"], 1.5, 10, 3, 11.5, 5, 13],
          "text-allow-overlap": false,
          "text-padding": 2,
          "text-anchor": "top",
          "text-offset": [0, 0.6],
          "text-letter-spacing": 0.02,
          "text-max-width": 8,
        },
        paint: { "text-color": "#ffffff", "text-halo-color": "rgba(8,11,15,0.85)", "text-halo-width": 1.4, "text-halo-blur": 0.5 },
      },
      {
        id: "pins-glow",
        type: "circle",
        source: "pins",
        paint: {
          "circle-radius": ["interpolate", ["linear"], ["get", "count"], 1, 12, 10, 18, 50, 26],
          "circle-color": ["get", "color"],
          "circle-opacity": 0.18,
          "circle-blur": 0.6,
        },
      },
      {
        id: "pins-dot",
        type: "circle",
        source: "pins",
        paint: {
          "circle-radius": ["interpolate", ["linear"], ["get", "count"], 1, 5.5, 10, 8, 50, 12],
          "circle-color": ["get", "color"],
          "circle-stroke-color": "#ffffff",
          "circle-stroke-width": 2,
        },
      },
    ],
  };
}

export interface PinProperties {
  id: string;
  label: string;
  count: number;
  color: string;
}

export function pinFeatures(pins: PlacePin[]): FeatureCollection<Point, PinProperties> {
  return {
    type: "FeatureCollection",
    features: pins.map((pin, i) => ({
      type: "Feature",
      geometry: { type: "Point", coordinates: [pin.lon, pin.lat] },
      properties: { id: pinId(pin), label: pin.label, count: pin.count, color: kPinColours[i % kPinColours.length] },
    })),
  };
}

// A renderer error worth a line on the console: not an aborted request.
export function isReportedRendererError(message: string): boolean {
  return message !== "" && !message.includes("AbortError");
}

// A renderer error that means the globe cannot be drawn on this machine.
export function isFatalRendererError(message: string): boolean {
  return /webgl|context lost|failed to initialize|could not create/i.test(message);
}
