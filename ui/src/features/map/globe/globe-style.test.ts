import { describe, expect, it } from "vitest";
import { kLanguageCodes } from "@/lib/i18n/languages";
import { localizedName, nameField } from "../localized-name";
import { cityLabelText, globeStyle, isFatalRendererError, isReportedRendererError, pinFeatures } from "./globe-style";
import type { LayerOfType } from "./style-types";

const style = globeStyle("de", "http://127.0.0.1:5000");
const layer = <T,>(id: string) => style.layers.find((l) => l.id === id) as T;

describe("the globe's style", () => {
  it("reads every tile, glyph and image from the page's own origin", () => {
    expect(style.version).toBe(8);
    expect(style.glyphs).toBe("http://127.0.0.1:5000/globe/glyphs/{fontstack}/{range}.pbf");
    expect(style.sources.bmng).toMatchObject({
      type: "raster",
      tiles: ["http://127.0.0.1:5000/globe/imagery/{z}/{x}/{y}.webp"],
      tileSize: 256,
      minzoom: 0,
      maxzoom: 5,
      attribution: "Imagery: NASA Blue Marble Next Generation (public domain)",
    });
    expect(style.sources.cities).toMatchObject({ type: "vector", tiles: ["http://127.0.0.1:5000/globe/cities-tiles/{z}/{x}/{y}.pbf"], maxzoom: 5 });
    expect(style.sources.pins).toEqual({ type: "geojson", data: { type: "FeatureCollection", features: [] } });
    expect(style.projection).toEqual({ type: "globe" });
    expect(style.sky?.["atmosphere-blend"]).toEqual(["interpolate", ["linear"], ["zoom"], 0, 1, 4.5, 0.2, 6, 0]);
  });

  it("stacks background, imagery, cities and pins", () => {
    expect(style.layers.map((l) => [l.id, l.type])).toEqual([
      ["bg", "background"],
      ["imagery", "raster"],
      ["cities-dot", "circle"],
      ["cities-label", "symbol"],
      ["pins-glow", "circle"],
      ["pins-dot", "circle"],
    ]);
    const label = layer<LayerOfType<"symbol">>("cities-label");
    expect(label.layout?.["text-field"]).toEqual(["to-string", ["coalesce", ["get", "NAME_DE"], ["get", "NAME"]]]);
    expect(label.layout?.["text-font"]).toEqual(["Noto Sans Regular"]);
    expect(label.minzoom).toBe(1.6);
    expect(layer<LayerOfType<"circle">>("pins-dot").paint?.["circle-radius"]).toEqual(["interpolate", ["linear"], ["get", "count"], 1, 5.5, 10, 8, 50, 12]);
    expect(layer<LayerOfType<"circle">>("pins-glow").paint?.["circle-radius"]).toEqual(["interpolate", ["linear"], ["get", "count"], 1, 12, 10, 18, 50, 26]);
  });

  it("labels English cities with NAME", () => {
    expect(cityLabelText("en")).toEqual(["to-string", ["get", "NAME"]]);
  });
});

describe("localised names", () => {
  it.each(kLanguageCodes.map((code) => [code]))("%s has a name field", (code) => {
    expect(nameField(code)).toMatch(/^NAME(_[A-Z]{2})?$/);
  });

  it.each([
    ["de", { NAME: "Munich", NAME_DE: " München " }, "München"],
    ["de", { NAME: "Oslo", NAME_DE: null }, "Oslo"],
    ["de", { NAME: "Oslo", NAME_DE: "  " }, "Oslo"],
    ["zh-Hans", { NAME: "Beijing", NAME_ZH: "北京" }, "北京"],
    ["xx", { NAME: "Lima", NAME_FR: "Lima FR" }, "Lima"],
    ["fr", { NAME: 12 }, ""],
  ])("in %s of %j is %j", (language, props, name) => {
    expect(localizedName(props, language)).toBe(name);
  });
});

describe("pin features", () => {
  it("carry each pin's id, label, count and colour in turn", () => {
    const pins = [1, 2, 3, 4, 5].map((i) => ({ label: `P${i}`, lat: i, lon: -i, count: 10 - i }));
    const features = pinFeatures(pins).features;
    expect(features[0]).toEqual({ type: "Feature", geometry: { type: "Point", coordinates: [-1, 1] }, properties: { id: "P1@@1@@-1", label: "P1", count: 9, color: "#f26f4f" } });
    expect(features.map((f) => f.properties.color)).toEqual(["#f26f4f", "#47b39d", "#8b6fe8", "#f3b138", "#f26f4f"]);
  });
});

describe("renderer errors", () => {
  it.each([
    ["Failed to initialize WebGL", true, true],
    ["WebGL context lost", true, true],
    ["Could not create a WebGL context", true, true],
    ["AbortError: the user aborted a request", false, false],
    ["Could not load image because of The source image could not be decoded.", true, false],
    ["Unimplemented type: 3", true, false],
    ["", false, false],
  ])("%j is logged: %s, ends the globe: %s", (message, logged, fatal) => {
    expect(isReportedRendererError(message)).toBe(logged);
    expect(isFatalRendererError(message)).toBe(fatal);
  });
});
