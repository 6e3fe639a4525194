import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { switchLanguage } from "@/lib/i18n/i18n";
import { ListSource } from "@/lib/media-source";
import { PagedMedia } from "@/lib/paged-media";
import { makeItem } from "@/testing/data";
import { freshState } from "@/testing/fresh-state";
import type { MediaItem } from "@/types/records";
import { MonthGrid, type MonthGridProps } from "./month-grid";

beforeEach(() => {
  freshState();
});

const items = [
  makeItem(1, { capturedAt: "2023-01-02", fileName: "old.jpg" }),
  ...[2, 3, 4, 5, 6, 7].map((id) => makeItem(id, { capturedAt: "2024-05-0" + (id % 9), fileName: `may${id}.jpg` })),
];

function showGrid({ items: listed = items, ...overrides }: Partial<MonthGridProps> & { items?: MediaItem[] } = {}) {
  const props: MonthGridProps = {
    source: new ListSource(listed),
    currentId: null,
    onCurrentChange: vi.fn(),
    onOpen: vi.fn(),
    onProtectedToggle: vi.fn(),
    ...overrides,
  };
  render(createElement(MonthGrid, props));
  return props;
}

describe("the month grid", () => {
  it("draws only the newest month's heading and first row without a scrolling ancestor", () => {
    showGrid();
    expect(screen.getAllByRole("heading").map((h) => h.textContent)).toEqual(["May 2024"]);
    expect(screen.getAllByRole("button", { pressed: false, name: /^may/ }).map((b) => b.getAttribute("aria-label"))).toEqual([
      "may2.jpg",
      "may3.jpg",
      "may4.jpg",
      "may5.jpg",
      "may6.jpg",
    ]);
  });

  // With German chosen on an English system the time screen's own heading read
  // "Mai 2024" and the grid below it "May 2024".
  it.each([
    ["de", "Mai 2024"],
    ["ru", "май 2024 г."],
  ])("names the months in the interface's language: %s", (code, heading) => {
    switchLanguage(code);
    showGrid();
    expect(screen.getAllByRole("heading").map((h) => h.textContent)).toEqual([heading]);
  });

  it("makes a click current and a double click open, and marks the current item", async () => {
    const props = showGrid({ currentId: 3 });
    expect(screen.getByRole("button", { name: "may3.jpg" }).getAttribute("aria-pressed")).toBe("true");
    await userEvent.click(screen.getByRole("button", { name: "may2.jpg" }));
    expect(props.onCurrentChange).toHaveBeenCalledWith(items[1]);
    expect(props.onOpen).not.toHaveBeenCalled();
    await userEvent.dblClick(screen.getByRole("button", { name: "may4.jpg" }));
    expect(props.onOpen).toHaveBeenCalledWith(items[3], 2);
  });

  it("toggles the selection in selection mode and checks the selected items", async () => {
    const props = showGrid({ selectionMode: true, selectedIds: [4], onToggleSelected: vi.fn() });
    expect(screen.getByRole("button", { name: "may4.jpg" }).getAttribute("aria-pressed")).toBe("true");
    await userEvent.click(screen.getByRole("button", { name: "may5.jpg" }));
    expect(props.onToggleSelected).toHaveBeenCalledWith(5);
    expect(props.onCurrentChange).toHaveBeenCalledWith(items[4]);
  });

  it("opens on a single click where the host asks for it", async () => {
    const props = showGrid({ openOnClick: true });
    await userEvent.click(screen.getByRole("button", { name: "may2.jpg" }));
    expect(props.onOpen).toHaveBeenCalledWith(items[1], 0);
  });

  it("toggles favourites with the opposite value", async () => {
    const props = showGrid({ items: [makeItem(9, { isProtected: true }), makeItem(8)] });
    await userEvent.click(screen.getByRole("button", { name: "Unfavorite" }));
    await userEvent.click(screen.getByRole("button", { name: "Mark as favorite" }));
    expect(vi.mocked(props.onProtectedToggle!).mock.calls).toEqual([
      [9, false],
      [8, true],
    ]);
  });

  it("asks a paged source for the rows it draws and fills them in when they arrive", async () => {
    let answer!: (items: MediaItem[]) => void;
    const loader = vi.fn(() => new Promise<MediaItem[]>((resolve) => (answer = resolve)));
    const source = new PagedMedia([{ key: "2024-05", count: 240 }], loader);
    const { container } = render(createElement(MonthGrid, { source, currentId: null, onCurrentChange: vi.fn(), onOpen: vi.fn() }));
    expect(loader.mock.calls).toEqual([["2024-05", 0, 100]]);
    expect(container.querySelectorAll("[data-media-id]")).toHaveLength(0);
    expect(container.querySelectorAll("[aria-hidden].aspect-square")).toHaveLength(5);
    await act(async () => answer(Array.from({ length: 100 }, (_, i) => makeItem(i + 1, { capturedAt: "2024-05-02" }))));
    expect([...container.querySelectorAll("[data-media-id]")].map((tile) => tile.getAttribute("data-media-id"))).toEqual(["1", "2", "3", "4", "5"]);
    expect(screen.getAllByRole("heading").map((h) => h.textContent)).toEqual(["May 2024"]);
  });

  it("numbers tiles and marks the best one in a stack", () => {
    showGrid({ items: items.slice(1, 4), showPositions: true, bestId: 3 });
    expect(screen.getAllByText(/^#\d$/).map((n) => n.textContent)).toEqual(["#1", "#2", "#3"]);
    expect(screen.getByText("best")).toBeTruthy();
  });
});
