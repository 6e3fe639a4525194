import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { freshState } from "@/testing/fresh-state";
import { MonthDays, WeekDays, type DayCounts } from "./calendar-days";

beforeEach(() => {
  freshState();
});

function counts(overrides: Partial<DayCounts> = {}): DayCounts {
  return {
    byDay: new Map([
      ["2024-06-03", 4],
      ["2024-06-05", 1],
      ["2024-06-21", 2],
    ]),
    largest: 4,
    bounds: { min: "2019-03-10", max: "2024-06-20" },
    selectedDate: "2024-06-05",
    onSelectDate: vi.fn(),
    ...overrides,
  };
}

const day = (label: string) => screen.getByRole<HTMLButtonElement>("button", { name: new RegExp(`^${label}: `) });

describe("the calendar's days", () => {
  it("lets a day with media inside the library be chosen, and marks the chosen one", async () => {
    const days = counts();
    render(createElement(MonthDays, { month: "2024-06-01", days }));
    // June 2024 starts on a Saturday: five blanks, then thirty days.
    expect(screen.getAllByRole("button")).toHaveLength(30);
    expect(day("2024-06-03").disabled).toBe(false);
    expect(day("2024-06-04").disabled).toBe(true);
    // Counted, but after the library's last day.
    expect(day("2024-06-21").disabled).toBe(true);
    expect(day("2024-06-05").getAttribute("aria-pressed")).toBe("true");
    await userEvent.click(day("2024-06-03"));
    expect(days.onSelectDate).toHaveBeenCalledWith("2024-06-03");
  });

  it.each([
    ["week", false, ["4", "", "1", "", "", "", ""]],
    ["agenda", true, ["4", "—", "1", "—", "—", "—", "—"]],
  ])("shows a %s's counts, Monday first", (_, agenda, shown) => {
    render(createElement(WeekDays, { week: "2024-06-03", agenda, days: counts() }));
    const cells = screen.getAllByRole("button");
    expect(cells.map((cell) => cell.getAttribute("aria-label")?.slice(0, 10))).toEqual(["2024-06-03", "2024-06-04", "2024-06-05", "2024-06-06", "2024-06-07", "2024-06-08", "2024-06-09"]);
    expect(cells.map((cell) => cell.querySelector(".tabular-nums")?.textContent)).toEqual(shown);
  });
});
