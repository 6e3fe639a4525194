import { afterAll, describe, expect, it } from "vitest";
import {
  addDays,
  addMonths,
  allowedMonths,
  cellTint,
  clampMonth,
  countedRange,
  exportRange,
  firstDayWithMedia,
  monthCells,
  monthForYear,
  mondayOf,
  pickerYears,
  stepWeek,
  weekDays,
  weekOfFifteenth,
} from "./calendar-math";

const zoneBefore = process.env.TZ;
afterAll(() => {
  process.env.TZ = zoneBefore;
});

// Zones whose clocks jump at or around midnight as well as in the small hours: a
// calendar that adds days to midnight dates lands on the wrong day in them.
const kZones = ["UTC", "Europe/Helsinki", "America/Santiago", "America/Sao_Paulo", "Asia/Tehran", "Pacific/Apia"];

describe.each(kZones)("calendar arithmetic in %s", (zone) => {
  it.each([
    ["a week over the spring change in Europe", () => addDays("2024-03-25", 7), "2024-04-01"],
    ["a day into the southern spring change at midnight", () => addDays("2024-09-07", 1), "2024-09-08"],
    ["a week back over the southern autumn change", () => addDays("2024-04-10", -7), "2024-04-03"],
    ["the Monday of a change-day Sunday", () => mondayOf("2024-03-31"), "2024-03-25"],
    ["the Monday of the midnight change day", () => mondayOf("2018-11-04"), "2018-10-29"],
    ["the next week across the autumn change", () => stepWeek("2024-10-21", 1, { min: null, max: null }), "2024-10-28"],
    ["the week of a month's 15th", () => weekOfFifteenth("2024-09-01"), "2024-09-09"],
    ["a month back over New Year", () => addMonths("2024-01-01", -1), "2023-12-01"],
    ["a Samoan day that was skipped by its clocks", () => addDays("2011-12-29", 1), "2011-12-30"],
  ])("%s", (_name, compute, expected) => {
    process.env.TZ = zone;
    expect(compute()).toBe(expected);
  });

  it("lays a DST month out from Monday with one cell per day", () => {
    process.env.TZ = zone;
    const cells = monthCells("2024-09-01");
    expect(cells.slice(0, 7)).toEqual([null, null, null, null, null, null, "2024-09-01"]);
    expect(cells.filter((c) => c !== null)).toHaveLength(30);
    expect(weekDays("2024-09-02")).toEqual(["2024-09-02", "2024-09-03", "2024-09-04", "2024-09-05", "2024-09-06", "2024-09-07", "2024-09-08"]);
  });
});

describe("calendar bounds", () => {
  const bounds = { min: "2019-03-14", max: "2024-08-02" };

  it("offers the bounds' years and only the months inside them", () => {
    expect(pickerYears(bounds, 2030)).toEqual([2019, 2020, 2021, 2022, 2023, 2024]);
    expect(pickerYears({ min: null, max: null }, 2024)).toHaveLength(49);
    expect(allowedMonths(2019, bounds).map((ok, i) => (ok ? i + 1 : 0)).filter(Boolean)).toEqual([3, 4, 5, 6, 7, 8, 9, 10, 11, 12]);
    expect(allowedMonths(2024, bounds).lastIndexOf(true) + 1).toBe(8);
  });

  it.each([
    ["a year that allows the shown month keeps it", 2024, 7, 7],
    ["a year that does not takes its first allowed month", 2019, 1, 3],
    ["a year outside the bounds falls back to January", 2030, 5, 1],
  ])("%s", (_name, year, month, expected) => {
    expect(monthForYear(year, month, bounds)).toBe(expected);
  });

  it("clamps months and steps weeks into the library's span", () => {
    expect(clampMonth("2019-01-01", bounds)).toBe("2019-03-01");
    expect(clampMonth("2025-01-01", bounds)).toBe("2024-08-01");
    expect(stepWeek("2019-03-11", -1, bounds)).toBe("2019-03-11");
    expect(stepWeek("2024-07-29", 1, bounds)).toBe("2024-07-29");
    expect(stepWeek("2024-07-22", 1, bounds)).toBe("2024-07-29");
  });

  it.each([
    ["a week running past the last day", "week", { month: "2024-08-01", week: "2024-07-29", year: 2024 }, null, { capturedAfter: "2024-07-29", capturedBefore: "2024-08-02" }],
    ["the whole first year from its first day", "year", { month: "2019-03-01", week: "2019-03-11", year: 2019 }, null, { capturedAfter: "2019-03-14", capturedBefore: "2019-12-31" }],
    ["the selected day of a month view", "month", { month: "2020-02-01", week: "2020-02-10", year: 2020 }, "2020-02-29", { capturedAfter: "2020-02-29", capturedBefore: "2020-02-29" }],
    ["a whole month without a selected day", "month", { month: "2020-02-01", week: "2020-02-10", year: 2020 }, null, { capturedAfter: "2020-02-01", capturedBefore: "2020-02-29" }],
    ["a year wholly outside the span", "year", { month: "2030-01-01", week: "2030-01-07", year: 2030 }, null, null],
  ] as const)("exports %s", (_name, view, anchors, selected, range) => {
    expect(exportRange(view, anchors, selected, bounds)).toEqual(range);
  });
});

describe("counts", () => {
  it("counts the range each view shows", () => {
    const anchors = { month: "2024-02-01", week: "2024-02-26", year: 2024 };
    expect(countedRange("month", anchors)).toEqual({ start: "2024-02-01", endExclusive: "2024-03-01" });
    expect(countedRange("agenda", anchors)).toEqual({ start: "2024-02-26", endExclusive: "2024-03-04" });
    expect(countedRange("year", anchors)).toEqual({ start: "2024-01-01", endExclusive: "2025-01-01" });
  });

  it("tints days by their share of the busiest day", () => {
    expect([cellTint(0, 10, true), cellTint(10, 10, true), cellTint(10, 10, false), cellTint(2, 10, true)]).toEqual([0, 42, 35, 17]);
  });

  it("finds a month's first day with media", () => {
    expect(firstDayWithMedia([{ date: "2024-05-20", count: 3 }, { date: "2024-05-02", count: 0 }])).toBe("2024-05-20");
    expect(firstDayWithMedia([])).toBeNull();
  });
});
