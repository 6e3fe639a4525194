import { act, renderHook } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import type { PlacePin } from "@/lib/place-pins";
import type { Country, CountryIndex } from "@/lib/world-map";
import { useFlatFocus } from "./use-flat-focus";

const norway = { name: "Norway" } as Country;
const italy = { name: "Italy" } as Country;
const index: CountryIndex = { countries: [norway, italy], byName: new Map([["Norway", norway], ["Italy", italy]]), byId: new Map() };
const codes = new Map([["norway", "NOR"], ["italy", "ITA"]]);

const pin = (label: string): PlacePin => ({ label, lat: 0, lon: 0, count: 1 });
const inNorway = [pin("Oslo, Norway"), pin("Bergen,  Norway ")];
const spread = [pin("Oslo, Norway"), pin("Rome, Italy")];

describe("the flat map's focus", () => {
  it("is the country every pin names", () => {
    const { result } = renderHook(() => useFlatFocus(inNorway, index, codes));
    expect(result.current).toMatchObject({ shared: "Norway", focusName: "Norway", focusCode: "NOR", focusCountry: norway, clicked: null });
  });

  it("is the country clicked while the pins spread over several, until the user goes back to the world", () => {
    const { result } = renderHook(() => useFlatFocus(spread, index, codes));
    expect(result.current.focusName).toBeNull();
    act(() => result.current.chooseCountry("Italy"));
    expect(result.current).toMatchObject({ clicked: "Italy", focusName: "Italy", focusCode: "ITA", focusCountry: italy });
    act(() => result.current.backToWorld());
    expect(result.current.focusName).toBeNull();
  });

  it("forgets the click once the pins share a country, so spreading out again shows the world", () => {
    const { result, rerender } = renderHook(({ pins }) => useFlatFocus(pins, index, codes), { initialProps: { pins: spread } });
    act(() => result.current.chooseCountry("Italy"));
    rerender({ pins: inNorway });
    expect(result.current.focusName).toBe("Norway");
    rerender({ pins: spread });
    expect(result.current.focusName).toBeNull();
    expect(result.current.clicked).toBeNull();
  });
});
