import { render, screen, waitFor } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement } from "react";
import { beforeEach, describe, expect, it } from "vitest";
import { switchLanguage } from "@/lib/i18n/i18n";
import { useAppStore } from "@/store/app-store";
import { makeSettings } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { patchShell } from "./shell-store";
import { TimeHost } from "./time-host";

const app = () => useAppStore.getState();
let host: FakeHost;

beforeEach(() => {
  host = freshState();
  host.answer({
    get_calendar_range_counts: [{ date: "2025-10-08", count: 1 }],
    get_calendar_undated_count: 680,
    get_media_count: 0,
    get_media_months: [],
    save_settings: null,
  });
  app().setSettings(makeSettings({ separateUtilityCaptures: true, calendarUseMtimeFallback: false }));
  app().setTab("time");
  patchShell({ calendarBounds: { min: "2016-01-04", max: "2025-10-08" } });
});

describe("the time screen's figures", () => {
  // With "Screenshots" chosen in the library, the time screen counted screenshots only
  // while its note said the day totals covered the whole library.
  it("say which library filter they follow, and show the whole library when asked", async () => {
    app().setLibraryUtilityView("screenshots");
    render(createElement(TimeHost));
    expect(screen.getByTestId("time-filter-note").textContent).toContain("Library filter applies: Screenshots only");
    expect(screen.queryByText(/Day totals reflect your whole library/)).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Show whole library" }));
    expect(app().libraryUtilityView).toBe("everything");
    expect(screen.queryByTestId("time-filter-note")).toBeNull();
    expect(screen.getByText(/Day totals reflect your whole library/)).toBeTruthy();
    // The library's span in the interface language, not as ISO text.
    expect(screen.getByText("Library span Jan 4, 2016 to Oct 8, 2025 (navigation clamped).")).toBeTruthy();
  });

  // "Use file date when capture date is missing" changed nothing: files without a
  // capture date in their metadata were dated by their file all the same.
  it("count the items without a capture date from their metadata, as the file-date option places them", async () => {
    app().setLibraryUtilityView("everything");
    render(createElement(TimeHost));
    expect((await screen.findByTestId("calendar-undated")).textContent).toBe(
      "680 items have no capture date in their metadata and are not on the calendar.",
    );
    await userEvent.click(screen.getByRole("checkbox", { name: "Use file date when capture date is missing" }));
    await waitFor(() => expect(app().settings?.calendarUseMtimeFallback).toBe(true));
    expect(screen.getByTestId("calendar-undated").textContent).toBe("680 items without a capture date in their metadata are placed by their file date.");
    expect(host.callsOf("get_calendar_undated_count")[0]).toEqual({ filter: {} });
  });

  it("word the span and the undated items in the interface language", async () => {
    switchLanguage("de");
    app().setLibraryUtilityView("everything");
    render(createElement(TimeHost));
    expect((await screen.findByTestId("calendar-undated")).textContent).toBe(
      "680 Elemente haben kein Aufnahmedatum in ihren Metadaten und stehen nicht im Kalender.",
    );
    expect(screen.getByText("Mediathek umfasst 4. Jan. 2016 bis 8. Okt. 2025 (Navigation begrenzt).")).toBeTruthy();
  });
});
