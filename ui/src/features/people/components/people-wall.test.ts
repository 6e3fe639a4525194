import { render, screen } from "@testing-library/react";
import { createElement } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { PeopleWall, type WallCell } from "./people-wall";

let drawn = 0;
function Card({ name }: { name: string }) {
  drawn += 1;
  return createElement("span", null, name);
}

const cells = (count: number): WallCell[] =>
  Array.from({ length: count }, (_, index) => ({ key: `c${index}`, node: createElement(Card, { name: `Person ${index}` }) }));

const wall = (scrolls: boolean) =>
  createElement(
    "div",
    { style: scrolls ? { overflowY: "auto", height: "600px" } : undefined },
    createElement(PeopleWall, { cells: cells(1000), layout: "grid", label: "People" }),
  );

// A library of a million items has tens of thousands of people and groups: the wall
// drew every card on its first render, before it knew where it scrolls, for seconds
// each time the people screen opened.
describe("the people wall", () => {
  beforeEach(() => {
    vi.stubGlobal(
      "ResizeObserver",
      class {
        observe() {}
        unobserve() {}
        disconnect() {}
      },
    );
  });
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    { where: "in a scrolling screen", scrolls: true, most: 100 },
    { where: "with nothing that scrolls", scrolls: false, most: 1000 },
  ])("draws only the cards it may show $where", ({ scrolls, most }) => {
    drawn = 0;
    render(wall(scrolls));
    expect(drawn).toBeLessThanOrEqual(most);
    expect(screen.getByTestId("people-wall").dataset.total).toBe("1000");
    if (!scrolls) expect(screen.getAllByRole("listitem")).toHaveLength(1000);
  });
});
