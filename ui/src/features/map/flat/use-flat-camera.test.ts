import { renderHook } from "@testing-library/react";
import type { GeoProjection } from "d3-geo";
import { describe, expect, it, vi } from "vitest";
import type { PlacePin } from "@/lib/place-pins";
import { centreOn, clampTransform, kIdentity, type ViewTransform } from "./flat-geometry";
import { useFlatCamera, type FlatCameraInput } from "./use-flat-camera";

const oslo: PlacePin = { label: "Oslo", lat: 59.9, lon: 10.7, count: 3 };
const rome: PlacePin = { label: "Rome", lat: 41.9, lon: 12.5, count: 8 };
const insets = { top: 40, right: 48 };
const drawing = (([lon, lat]: [number, number]) => [500 + lon * 2, 300 - lat * 2]) as unknown as GeoProjection;

function mount(overrides: Partial<FlatCameraInput> = {}) {
  const view = { committed: kIdentity, apply: vi.fn(), animate: vi.fn(), stopAnimation: vi.fn(), live: () => ({ k: 3, x: 0, y: 0 }) };
  const initialProps: FlatCameraInput = { view, fit: { k: 2, x: -10, y: 5 }, pinKey: "oslo", width: 1000, height: 650, insets, focusName: null, drawing, selectedPin: null, ...overrides };
  // Every transform the layers were laid out for, render by render.
  const laidOut: ViewTransform[] = [];
  const hook = renderHook(
    (input: FlatCameraInput) => {
      const transform = useFlatCamera(input);
      laidOut.push(transform);
      return transform;
    },
    { initialProps },
  );
  return { ...hook, view, initialProps, laidOut };
}

describe("where the flat map looks", () => {
  it("frames the pins at once, again for other pins or another size but not for the same frame drawn anew", () => {
    const { rerender, view, initialProps } = mount();
    rerender({ ...initialProps, fit: { k: 2, x: -10, y: 5 } });
    rerender({ ...initialProps, fit: { k: 2, x: -10, y: 5 }, pinKey: "oslo,rome" });
    rerender({ ...initialProps, fit: { k: 1.5, x: 0, y: 0 }, width: 800 });
    expect(view.apply.mock.calls).toEqual([
      [{ k: 2, x: -10, y: 5 }, "now"],
      [{ k: 2, x: -10, y: 5 }, "now"],
      [{ k: 1.5, x: 0, y: 0 }, "now"],
    ]);
    expect(view.stopAnimation).toHaveBeenCalledTimes(3);
  });

  it("lays the layers out for the frame from the render that brings the pins, then for the view the user moves", () => {
    const { rerender, initialProps, laidOut } = mount({ fit: { k: 40, x: -10, y: 5 } });
    // The first render with the pins is laid out for the frame, clamped as the view clamps it.
    expect(laidOut[0]).toEqual(clampTransform({ k: 40, x: -10, y: 5 }, 1000, 650));
    const moved = { k: 5, x: -300, y: -200 };
    rerender({ ...initialProps, fit: { k: 40, x: -10, y: 5 }, view: { ...initialProps.view, committed: moved } });
    expect(laidOut.at(-1)).toEqual(moved);
    const before = laidOut.length;
    rerender({ ...initialProps, fit: { k: 3, x: 0, y: 0 }, pinKey: "oslo,rome", view: { ...initialProps.view, committed: moved } });
    expect(laidOut[before]).toEqual(clampTransform({ k: 3, x: 0, y: 0 }, 1000, 650));
  });

  it("leaves the first selected pin to the frame and brings each later one to the middle", () => {
    const { rerender, view, initialProps } = mount();
    rerender({ ...initialProps, selectedPin: oslo });
    rerender({ ...initialProps, selectedPin: { ...oslo, count: 4 } });
    expect(view.animate).not.toHaveBeenCalled();
    rerender({ ...initialProps, selectedPin: rome });
    expect(view.animate.mock.calls).toEqual([[centreOn([500 + 12.5 * 2, 300 - 41.9 * 2], 3, 1000, 650, insets), 1100]]);
  });

  it("eases back to the whole drawing when a country comes into focus", () => {
    const { rerender, view, initialProps } = mount();
    rerender({ ...initialProps, focusName: "Norway" });
    expect(view.animate.mock.calls).toEqual([[kIdentity, 800]]);
  });
});
