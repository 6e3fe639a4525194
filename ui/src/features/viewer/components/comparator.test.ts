import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeItem } from "@/testing/data";
import { freshState } from "@/testing/fresh-state";
import { Comparator, type ComparatorProps } from "./comparator";

beforeEach(() => {
  freshState();
});

function showComparator(overrides: Partial<ComparatorProps> = {}) {
  const props: ComparatorProps = {
    left: makeItem(1, { width: 4000, height: 3000, fileSize: 2_400_000, blurScore: 7.26 }),
    right: makeItem(2, { blurScore: null }),
    suggestedKeeperId: 1,
    initialKeeperId: 1,
    onApplyKeeper: vi.fn(),
    onClose: vi.fn(),
    showTechnicalMetrics: true,
    ...overrides,
  };
  render(createElement(Comparator, props));
  return props;
}

describe("the comparator", () => {
  it("starts on the initial keeper and saves the one chosen by click or key", async () => {
    const props = showComparator();
    const left = screen.getByRole("button", { name: "img_1.jpg" });
    const right = screen.getByRole("button", { name: "img_2.jpg" });
    expect(left.getAttribute("aria-pressed")).toBe("true");
    expect(left.textContent).toContain("Selected keeper");
    expect(right.textContent).toContain("Click to select as keeper");
    fireEvent.keyDown(right, { key: " " });
    expect(right.getAttribute("aria-pressed")).toBe("true");
    await userEvent.click(screen.getByRole("button", { name: "Save change" }));
    expect(props.onApplyKeeper).toHaveBeenCalledWith(2);
    expect(props.onClose).toHaveBeenCalled();
  });

  it("keeps the recommendation, or the initial keeper without one", async () => {
    const props = showComparator({ suggestedKeeperId: null, initialKeeperId: 2 });
    await userEvent.click(screen.getByRole("button", { name: "img_1.jpg" }));
    await userEvent.click(screen.getByRole("button", { name: "Keep recommendation" }));
    expect(props.onApplyKeeper).toHaveBeenCalledWith(2);
  });

  it("shows sizes and, for technical detail, sharpness", () => {
    showComparator();
    expect(screen.getByText("4000x3000 · 2.29 MB")).toBeTruthy();
    expect(screen.getByText("Sharpness score: 7.3")).toBeTruthy();
    expect(screen.getByText("Sharpness score: -")).toBeTruthy();
  });

  it("hides sharpness without technical detail", () => {
    showComparator({ showTechnicalMetrics: false });
    expect(screen.queryByText(/Sharpness score/)).toBeNull();
  });
});
