import { describe, expect, it } from "vitest";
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
