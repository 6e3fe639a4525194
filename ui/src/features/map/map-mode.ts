// Which map the explorer opens with: the stored preference, or for "auto" the flat map
// on machines that draw WebGL in software (or not at all) and the globe elsewhere.

import { readSoftwareDrawing, writeSoftwareDrawing } from "@/platform";

export type MapMode = "globe" | "flat" | "heat";

const kSoftwareRenderers = ["llvmpipe", "swiftshader", "microsoft basic render", "mesa offscreen", "software rasterizer"];

// True when the renderer text names a software rasteriser.
export function isSoftwareRenderer(vendorAndRenderer: string): boolean {
  const text = vendorAndRenderer.toLowerCase();
  return kSoftwareRenderers.some((name) => text.includes(name));
}

const kLetGoAfterMs = 1000;

// Asks a scratch canvas for a WebGL context: none means the flat map; a renderer that
// does not say what it is counts as hardware; any exception counts as hardware too.
export function drawsInSoftware(): boolean {
  try {
    const canvas = document.createElement("canvas");
    const gl = (canvas.getContext("webgl") ?? canvas.getContext("experimental-webgl")) as WebGLRenderingContext | null;
    if (!gl) return true;
    try {
      const info = gl.getExtension("WEBGL_debug_renderer_info");
      if (!info) return false;
      return isSoftwareRenderer(`${String(gl.getParameter(info.UNMASKED_VENDOR_WEBGL))} ${String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL))}`);
    } finally {
      // Browsers keep only a few live contexts; this one has done its job. It is let go
      // after the map has been drawn: letting go waits for the graphics process, which
      // at a page's start took up to a tenth of a second before the map could open.
      const lose = gl.getExtension("WEBGL_lose_context");
      if (lose) setTimeout(() => lose.loseContext(), kLetGoAfterMs);
    }
  } catch {
    return false;
  }
}

// The answer of the first probe: the machine's renderer does not change while the page
// lives, and each probe costs a WebGL context (tens of milliseconds). Until this page
// probed, the answer found in this browser before stands in: a map tab clicked while
// the page starts then opens without a probe in the click.
let probed: boolean | null = null;

const browser = () => (typeof navigator === "undefined" ? "" : navigator.userAgent);

function probeAndRemember(): boolean {
  probed = drawsInSoftware();
  writeSoftwareDrawing(browser(), probed);
  return probed;
}

export function drawsInSoftwareOnce(): boolean {
  return probed ?? readSoftwareDrawing(browser()) ?? probeAndRemember();
}

// The page's own probe, once, in an idle period: what the next start stands on is what
// this browser draws with now.
export function probeSoftwareDrawing(): boolean {
  return probed ?? probeAndRemember();
}

export function initialMapMode(preference: string, software: () => boolean = drawsInSoftwareOnce): MapMode {
  if (preference === "globe" || preference === "flat") return preference;
  return software() ? "flat" : "globe";
}
