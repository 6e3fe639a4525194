// The time screen in Chromium against the real core, on the generated library. The two
// files the scan dates by their modification time get fixed dates first, so the
// library spans 2022-03-03 to 2024-08-02 whatever day the suite runs: the clip one as
// its container's recording time would date it, the photo none (its file's time is
// its only date, which the calendar uses only when asked to).

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { argsOf, openApp, shot, showTab, type App } from "./harness/app";
import { addGeneratedRows } from "./harness/catalogue";
import { kScreensDatesSql } from "./harness/library";
import { runSql } from "./harness/people";
import { screensSuite } from "./harness/suite";

const suite = screensSuite();

async function openTime(extra?: (dataDir: string) => void): Promise<App> {
  const app = await openApp(suite.browser, suite.cores, {
    library: suite.library.folder,
    prepare: (core) => {
      runSql(core.dataDir, kScreensDatesSql);
      extra?.(core.dataDir);
    },
  });
  await showTab(app.page, "Time");
  return app;
}

const calendar = (page: Page) => page.getByRole("region", { name: "Calendar" });
const button = (scope: Page | ReturnType<Page["getByRole"]>, name: string) => scope.getByRole("button", { name, exact: true });
const heading = (page: Page) => calendar(page).getByRole("button", { name: "Open month and year picker" });
const periodTiles = (page: Page) =>
  page.getByTestId("time-period-scroll").locator("[data-media-id] > div > button:first-child").evaluateAll((b) => b.map((x) => x.getAttribute("aria-label")));

describe("the time screen's calendar", () => {
  it("opens on the latest month, lists it, and keeps months within the library's span", async () => {
    const { page } = await openTime();
    await expect.poll(() => heading(page).textContent()).toBe("August 2024");
    await calendar(page).getByText("1 in range").waitFor();
    await page.getByRole("heading", { name: "August 2024" }).first().waitFor();
    await expect.poll(() => periodTiles(page)).toEqual(["clip.mp4"]);
    expect(await button(calendar(page), "Next month").isDisabled()).toBe(true);
    expect(await calendar(page).getByRole("button", { name: "2024-08-01: 0" }).isDisabled()).toBe(true);
    expect(await calendar(page).getByRole("button", { name: "2024-08-02: 1" }).isEnabled()).toBe(true);
    await calendar(page).getByText("Library span Mar 3, 2022 to Aug 2, 2024 (navigation clamped).").waitFor();
    await shot(page, "time-month");

    // In the smallest window the mode column kept its full width and left the period a
    // strip where the sort list was cut off.
    await page.setViewportSize({ width: 960, height: 640 });
    const period = page.getByTestId("time-period-scroll");
    await expect.poll(async () => (await period.boundingBox())!.width).toBeGreaterThan(250);
    const [periodBox, sortBox] = [(await period.boundingBox())!, (await period.getByLabel("Sort").boundingBox())!];
    expect(sortBox.x + sortBox.width).toBeLessThanOrEqual(periodBox.x + periodBox.width);
    await shot(page, "time-month-smallest-window");
    await page.setViewportSize({ width: 1440, height: 900 });

    // The picker offers the span's years; months outside it are disabled.
    await heading(page).click();
    const years = calendar(page).getByLabel("Year", { exact: true });
    expect(await years.locator("option").allTextContents()).toEqual(["2022", "2023", "2024"]);
    await years.selectOption("2022");
    await expect.poll(() => heading(page).textContent()).toBe("August 2022");
    await heading(page).click();
    const months = calendar(page).getByLabel("Month", { exact: true });
    expect(await months.locator("option[disabled]").allTextContents()).toEqual(["January", "February"]);
    await months.selectOption({ label: "March" });
    await expect.poll(() => heading(page).textContent()).toBe("March 2022");
    expect(await button(calendar(page), "Previous month").isDisabled()).toBe(true);
    await expect.poll(() => periodTiles(page)).toEqual(["loose.jpg"]);
  });

  it("shows weeks and an agenda, and lists a chosen day", async () => {
    const app = await openTime();
    const { page } = app;
    await expect.poll(() => heading(page).textContent()).toBe("August 2024");
    await button(calendar(page), "Week").click();
    // The week of the shown month's 15th lies past the library's last day: a step back
    // lands on the last day's week, the one with the clip.
    await calendar(page).getByText("No items").waitFor();
    await button(calendar(page), "Previous week").click();
    await calendar(page).getByText("1 this week").waitFor();
    expect(argsOf(app, "get_calendar_range_counts").at(-1)?.req).toMatchObject({ start: "2024-07-29", endExclusive: "2024-08-05" });
    await button(calendar(page), "Agenda").click();
    await calendar(page).getByText("Tap a day to load the strip").waitFor();
    await calendar(page).getByRole("button", { name: "2024-08-02: 1" }).click();
    await page.getByRole("heading", { name: "Friday, August 2, 2024" }).waitFor();
    await expect.poll(() => periodTiles(page)).toEqual(["clip.mp4"]);
    await shot(page, "time-agenda");
    // Past the last day's week the next week does not go.
    await button(calendar(page), "Next week").click();
    expect(argsOf(app, "get_calendar_range_counts").at(-1)?.req).toMatchObject({ start: "2024-07-29" });
  });

  it("shows a year as bars and opens a month from it", async () => {
    const app = await openTime();
    const { page } = app;
    await expect.poll(() => heading(page).textContent()).toBe("August 2024");
    await button(calendar(page), "Year").click();
    await calendar(page).getByRole("button", { name: "May 2024: 2" }).waitFor();
    expect(await calendar(page).getByRole("button", { name: "Jun 2024: 0" }).isDisabled()).toBe(true);
    expect(await button(calendar(page), "Next year").isDisabled()).toBe(true);
    await button(calendar(page), "Previous year").click();
    await button(calendar(page), "Previous year").click();
    expect(await button(calendar(page), "Previous year").isDisabled()).toBe(true);
    await calendar(page).getByRole("button", { name: "Mar 2022: 1" }).waitFor();
    await button(calendar(page), "Next year").click();
    await button(calendar(page), "Next year").click();
    await calendar(page).getByRole("button", { name: "May 2024: 2" }).click();
    await expect.poll(() => heading(page).textContent()).toBe("May 2024");
    await calendar(page).getByText("Selected May 1, 2024").waitFor();
    await expect.poll(() => periodTiles(page)).toEqual(["beach.jpg", "sunset.jpg"]);
  });

  it("counts undated files by their file date once asked to", async () => {
    const app = await openTime();
    const { page } = app;
    await expect.poll(() => heading(page).textContent()).toBe("August 2024");
    // The photo without a capture date is counted, and left off the calendar until the
    // file date may stand in.
    await calendar(page).getByText("1 item has no capture date in its metadata and is not on the calendar.").waitFor();
    await calendar(page).getByLabel("Use file date when capture date is missing").click();
    await expect.poll(() => heading(page).textContent()).toBe("September 2024");
    await calendar(page).getByText("1 item without a capture date in its metadata is placed by its file date.").waitFor();
    // The month's counts are asked for once the new month is shown, so they are waited for.
    expect(argsOf(app, "get_library_calendar_bounds").at(-1)?.req).toMatchObject({ useMtimeFallback: true });
    await expect.poll(() => argsOf(app, "get_calendar_range_counts").at(-1)?.req).toMatchObject({ start: "2024-09-01", useMtimeFallback: true });
    await calendar(page).getByText("1 in range").waitFor();
    expect((await app.client.invoke<{ calendarUseMtimeFallback: boolean }>("get_settings")).calendarUseMtimeFallback).toBe(true);
  });

  // With "Screenshots" chosen in the library the calendar counted screenshots only,
  // while its note said the day totals covered the whole library.
  it("names the library filter its counts follow, and counts the whole library on request", async () => {
    const { page } = await openTime();
    await expect.poll(() => heading(page).textContent()).toBe("August 2024");
    const note = page.getByTestId("time-filter-note");
    await note.getByText("Library filter applies: Hiding screenshots, scans & reference").waitFor();
    await showTab(page, "Library");
    await page.getByRole("button", { name: "Screenshots", exact: true }).click();
    await showTab(page, "Time");
    await note.getByText("Library filter applies: Screenshots only").waitFor();
    await calendar(page).getByText("No items").waitFor();
    await shot(page, "time-filtered");
    await note.getByRole("button", { name: "Show whole library" }).click();
    await note.waitFor({ state: "detached" });
    await calendar(page).getByText("Day totals reflect your whole library. Smart filters apply after you click Apply in the sidebar.").waitFor();
    await expect.poll(() => heading(page).textContent()).toBe("August 2024");
    await calendar(page).getByText("1 in range").waitFor();
  });

  it("selects the period's media for export and hands a calendar range on", async () => {
    const app = await openTime();
    const { page } = app;
    await expect.poll(() => heading(page).textContent()).toBe("August 2024");
    await button(calendar(page), "Previous month").click();
    await button(calendar(page), "Previous month").click();
    await button(calendar(page), "Previous month").click();
    await expect.poll(() => periodTiles(page)).toEqual(["beach.jpg", "sunset.jpg"]);
    const period = page.getByTestId("time-period-scroll");
    await button(period, "Select for export").click();
    await button(period, "Select all").click();
    await button(period, "Clear selection (2)").waitFor();
    await button(period, "Export… (2)").click();
    await page.getByRole("navigation").locator("[aria-current=page]", { hasText: "Export" }).waitFor();

    await showTab(page, "Time");
    await expect.poll(() => heading(page).textContent()).toBe("August 2024");
    await calendar(page).getByRole("button", { name: "Open Export with this calendar range" }).click();
    await page.getByRole("navigation").locator("[aria-current=page]", { hasText: "Export" }).waitFor();
  });
});

describe("the time screen's timeline and overview", () => {
  it("lists months newest first and loads their previews only near the visible part", async () => {
    // Two rows a week for four years: some 48 months, most of them far below the fold.
    const app = await openTime((dataDir) => addGeneratedRows(dataDir, 420, 5040));
    const { page } = app;
    await expect.poll(() => heading(page).textContent()).toBe("December 2024");
    await button(page, "Timeline").click();
    const cards = page.locator("[data-month]");
    await cards.first().waitFor();
    const months = await cards.evaluateAll((list) => list.map((c) => c.getAttribute("data-month")));
    expect(months.slice(0, 3)).toEqual(["2024-12", "2024-11", "2024-10"]);
    expect(new Set(months).size).toBe(months.length);

    const previews = () => argsOf(app, "get_media_filtered").filter((a) => (a.req as { limit: number }).limit === 12).length;
    await expect.poll(previews).toBeGreaterThan(0);
    const early = previews();
    expect(early).toBeLessThan(months.length / 2);
    await page.getByTestId("time-mode-scroll").evaluate((el) => el.scrollTo(0, el.scrollHeight));
    await expect.poll(previews).toBeGreaterThan(early);
    await shot(page, "time-timeline");

    // A month's title lists its first day with media.
    await page.locator("[data-month='2024-05']").getByRole("button", { name: "May 2024" }).click();
    await page.getByRole("heading", { name: /^(Monday|Tuesday|Wednesday|Thursday|Friday|Saturday|Sunday), May \d+, 2024$/ }).waitFor();
  });

  it("lists a month's first day from its timeline title, and opens a month of the overview", async () => {
    const { page } = await openTime();
    await button(page, "Timeline").click();
    // May 2024 has media on the 20th and the 21st.
    await page.locator("[data-month='2024-05']").getByRole("button", { name: "May 2024" }).click();
    await page.getByRole("heading", { name: "Monday, May 20, 2024" }).waitFor();
    await expect.poll(() => periodTiles(page)).toEqual(["sunset.jpg"]);

    await button(page, "Overview").click();
    const overview = page.getByRole("region", { name: "Overview" });
    await overview.getByRole("button", { name: "Jan 2024: 1" }).click();
    await expect.poll(() => heading(page).textContent()).toBe("January 2024");
    await calendar(page).getByText("Selected Jan 2, 2024").waitFor();
    await expect.poll(() => periodTiles(page)).toEqual(["forest.jpg"]);
  });
});
