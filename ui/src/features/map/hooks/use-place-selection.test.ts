import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { pinId, type PlacePin } from "@/lib/place-pins";
import { usePlaceSelection } from "./use-place-selection";

const oslo: PlacePin = { label: "Oslo", lat: 59.9, lon: 10.7, count: 3 };
const rome: PlacePin = { label: "Rome", lat: 41.9, lon: 12.5, count: 8 };
const lima: PlacePin = { label: "Lima", lat: -12, lon: -77, count: 1 };

function mount(shown: PlacePin[]) {
  return renderHook(({ shown }) => usePlaceSelection(shown), { initialProps: { shown } });
}

describe("the explorer's selected place", () => {
  it("is the first pin shown until one is chosen, and again when the chosen one is no longer shown", () => {
    const { result, rerender } = mount([oslo, rome, lima]);
    expect(result.current.selected).toBe(oslo);
    act(() => result.current.selectPin(pinId(rome)));
    expect(result.current.selectedId).toBe(pinId(rome));
    expect(result.current.capsuleOpen).toBe(false);
    rerender({ shown: [lima, oslo] });
    expect(result.current.selected).toBe(lima);
    rerender({ shown: [] });
    expect(result.current.selected).toBeNull();
  });

  it("opens the capsule for a choice on the map, and keeps a month or item chosen only for its own place", () => {
    const { result } = mount([oslo, rome]);
    const selectPin = result.current.selectPin;
    act(() => result.current.openCapsule("2024-05", null));
    expect(result.current.choice).toEqual({ pinId: pinId(oslo), bucketId: "2024-05", itemId: null });
    act(() => result.current.closeCapsule());
    act(() => result.current.selectPin(pinId(rome), { immersive: true }));
    expect(result.current.capsuleOpen).toBe(true);
    expect(result.current.choice).toBeNull();
    act(() => result.current.selectPin(pinId(oslo)));
    expect(result.current.choice?.bucketId).toBe("2024-05");
    expect(result.current.selectPin).toBe(selectPin);
  });

  it("opens nothing without a place", () => {
    const { result } = mount([]);
    act(() => result.current.openCapsule(null, 7));
    expect(result.current.capsuleOpen).toBe(false);
    expect(result.current.choice).toBeNull();
  });
});
