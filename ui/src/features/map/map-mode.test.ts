import { describe, expect, it, vi } from "vitest";
import { initialMapMode, isSoftwareRenderer } from "./map-mode";

describe("the map mode", () => {
  it.each([
    ["Google Inc. (Google) ANGLE (Google, Vulkan 1.3.0 (SwiftShader Device (Subzero)), SwiftShader driver)", true],
    ["Mesa llvmpipe (LLVM 15.0.6, 256 bits)", true],
    ["Microsoft Corporation Microsoft Basic Render Driver", true],
    ["Mesa Offscreen", true],
    ["Intel Software Rasterizer", true],
    ["NVIDIA Corporation NVIDIA GeForce RTX 3060/PCIe/SSE2", false],
    ["Intel Mesa Intel(R) UHD Graphics 620", false],
  ])("%s draws in software: %s", (renderer, software) => {
    expect(isSoftwareRenderer(renderer)).toBe(software);
  });

  it.each([
    ["globe", true, "globe"],
    ["flat", false, "flat"],
    ["auto", true, "flat"],
    ["auto", false, "globe"],
    ["heat", false, "globe"],
    ["", true, "flat"],
  ])("preference %j with software drawing %s opens %s", (preference, software, mode) => {
    expect(initialMapMode(preference, () => software)).toBe(mode);
  });
});

describe("the software drawing probe", () => {
  it("asks for a WebGL context once however often the map opens", async () => {
    vi.resetModules();
    const getContext = vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
    const { initialMapMode: fresh } = await import("./map-mode");
    expect([fresh("auto"), fresh("auto"), fresh("")]).toEqual(["flat", "flat", "flat"]);
    // No context at all: the probe asked for both kinds, once.
    expect(getContext.mock.calls.map(([kind]) => kind)).toEqual(["webgl", "experimental-webgl"]);
  });

  it("reads the renderer at once and lets its context go after the map is drawn", async () => {
    vi.resetModules();
    vi.useFakeTimers();
    const loseContext = vi.fn();
    const info = { UNMASKED_VENDOR_WEBGL: 1, UNMASKED_RENDERER_WEBGL: 2 };
    const gl = {
      getExtension: (name: string) => (name === "WEBGL_debug_renderer_info" ? info : name === "WEBGL_lose_context" ? { loseContext } : null),
      getParameter: (key: number) => (key === 1 ? "Google Inc." : "ANGLE (SwiftShader Device)"),
    };
    vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(gl as unknown as RenderingContext);
    const { drawsInSoftware } = await import("./map-mode");
    try {
      expect(drawsInSoftware()).toBe(true);
      expect(loseContext).not.toHaveBeenCalled();
      vi.runAllTimers();
      expect(loseContext).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("the probe's answer kept for the next start", () => {
  const probeAnswers = (renderer: string | null) => {
    const gl = {
      getExtension: (name: string) => (name === "WEBGL_debug_renderer_info" ? { UNMASKED_VENDOR_WEBGL: 1, UNMASKED_RENDERER_WEBGL: 2 } : null),
      getParameter: (key: number) => (key === 1 ? "Vendor" : renderer),
    };
    return vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(gl as unknown as RenderingContext);
  };

  it.each([
    ["this browser's answer stands in without a probe", `1 ${navigator.userAgent}`, "flat", 0],
    ["another browser's answer is not taken", "1 Another Browser/1.0", "globe", 1],
    ["nothing kept: the probe runs", null, "globe", 1],
  ])("%s", async (_, stored, opens, probes) => {
    vi.resetModules();
    const { installHost } = await import("@/platform/host");
    const { FakeHost } = await import("@/testing/fake-host");
    const host = new FakeHost();
    if (stored !== null) host.storage.set("sorvi.softwareDrawing", stored);
    installHost(host);
    const getContext = probeAnswers("NVIDIA GeForce");
    const { initialMapMode: fresh } = await import("./map-mode");
    expect(fresh("auto")).toBe(opens);
    expect(getContext).toHaveBeenCalledTimes(probes);
  });

  it("the page's own probe replaces what was kept, for this start and the next", async () => {
    vi.resetModules();
    const { installHost } = await import("@/platform/host");
    const { FakeHost } = await import("@/testing/fake-host");
    const host = new FakeHost();
    host.storage.set("sorvi.softwareDrawing", `1 ${navigator.userAgent}`);
    installHost(host);
    probeAnswers("NVIDIA GeForce");
    const { initialMapMode: fresh, probeSoftwareDrawing } = await import("./map-mode");
    expect(fresh("auto")).toBe("flat");
    expect(probeSoftwareDrawing()).toBe(false);
    expect(fresh("auto")).toBe("globe");
    expect(host.storage.get("sorvi.softwareDrawing")).toBe(`0 ${navigator.userAgent}`);
  });
});
