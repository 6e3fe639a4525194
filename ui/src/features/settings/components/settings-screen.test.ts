import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { switchLanguage } from "@/lib/i18n/i18n";
import { makeSettings } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import type { AppSettings } from "@/types/records";
import { SettingsScreen, type SettingsActions, type SettingsScreenProps } from "./settings-screen";

let host: FakeHost;

function showSettings(settings: Partial<AppSettings> = {}, overrides: Partial<SettingsScreenProps> = {}) {
  const actions = {
    patch: vi.fn(async () => true),
    changeLanguage: vi.fn(),
    addFolder: vi.fn(),
    removeFolder: vi.fn(),
    rescan: vi.fn(),
    undo: vi.fn(),
    resetOnboarding: vi.fn(),
    openHelp: vi.fn(),
    openActivity: vi.fn(),
    openPeople: vi.fn(),
    openLibraryForPerson: vi.fn(),
    exportPerson: vi.fn(),
    deletePerson: vi.fn(async () => undefined),
    mergePeople: vi.fn(async () => true),
    setCalendarFallback: vi.fn(),
    setUtilitySeparation: vi.fn(),
    setTelemetry: vi.fn(),
    retryAiSetup: vi.fn(),
  } satisfies SettingsActions;
  render(
    createElement(SettingsScreen, {
      settings: makeSettings(settings),
      roots: ["/photos", "D:\\Pictures"],
      people: [{ id: 7, displayName: "Mia", faceCount: 4 }],
      trombiRows: [],
      peopleFigures: null,
      mediaCount: 1200,
      jobRunning: false,
      manifests: [],
      loading: false,
      telemetry: false,
      aiStatus: null,
      actions,
      ...overrides,
    }),
  );
  return actions;
}

beforeEach(() => {
  host = freshState();
});

describe("the settings screen", () => {
  // A person linked to a photo by hand, with no face ever found, showed "1 Faces found".
  it.each([
    ["no face ever found", { faceCount: 0, unnamedFaceCount: 0, photosWithFaces: 0 }, "0"],
    ["faces found", { faceCount: 12, unnamedFaceCount: 5, photosWithFaces: 9 }, "12"],
    ["the faces not counted yet", null, "—"],
  ])("counts the library's detected faces with %s", (_name, peopleFigures, shown) => {
    showSettings({}, { peopleFigures });
    expect(screen.getByText("Faces found").previousElementSibling?.textContent).toBe(shown);
  });

  // The quick glance said "Theme Dark" in the light interface, which has no dark
  // variant, and "1,200 files" in every language.
  it("glances at the theme in use and the library's size in the interface language", () => {
    switchLanguage("de");
    showSettings({ theme: "dark" });
    const glance = screen.getByRole("region", { name: "Auf einen Blick" });
    expect(glance.textContent).toContain("Hell");
    expect(glance.textContent).not.toContain("Dark");
    expect(glance.textContent).toContain("1.200 Dateien");
  });

  it("turns scanning off with what depends on it in one save", async () => {
    const actions = showSettings();
    await userEvent.click(screen.getByRole("switch", { name: "Local photo scanning" }));
    expect(actions.patch).toHaveBeenCalledWith({ localPhotoScanning: false, faceGroupingEnabled: false, sceneAnalysisEnabled: false });
  });

  it("shows paused folders as paused and resumes them", async () => {
    const actions = showSettings({ pausedLibraryRoots: ["/photos"] });
    const row = screen.getByRole("listitem", { name: "/photos" });
    expect(row.textContent).toContain("Paused");
    expect(screen.getByRole("listitem", { name: "D:\\Pictures" }).textContent).toContain("Watching");
    await userEvent.click(screen.getByRole("button", { name: "Resume" }));
    expect(actions.patch).toHaveBeenCalledWith({ pausedLibraryRoots: [] });
  });

  it("removes a folder from its menu, with or without its index", async () => {
    const actions = showSettings();
    await userEvent.click(screen.getByRole("button", { name: "More actions for Pictures" }));
    await userEvent.click(screen.getByRole("menuitem", { name: "Clear from Sorvi" }));
    expect(actions.removeFolder).toHaveBeenCalledWith("D:\\Pictures", true);
    expect(screen.queryByRole("menu")).toBeNull();
  });

  it("shows only the sections the search names", async () => {
    showSettings();
    await userEvent.type(screen.getByRole("textbox", { name: "Search settings…" }), "cpu");
    expect(screen.getAllByRole("heading", { level: 2 }).map((h) => h.textContent)).toEqual(["Performance mode", "Quick glance", "Your library stays yours"]);
  });

  it("merges only two numbers, and empties the fields afterwards", async () => {
    const actions = showSettings({ advancedTools: true, consumerSimpleMode: false });
    const keep = screen.getByRole("textbox", { name: "Keep person id" });
    const remove = screen.getByRole("textbox", { name: "Merge id" });
    await userEvent.type(keep, "12");
    await userEvent.type(remove, "abc");
    await userEvent.click(screen.getByRole("button", { name: "Merge" }));
    expect(actions.mergePeople).not.toHaveBeenCalled();
    await userEvent.clear(remove);
    await userEvent.type(remove, "7");
    await userEvent.click(screen.getByRole("button", { name: "Merge" }));
    expect(actions.mergePeople).toHaveBeenCalledWith(12, 7);
    expect((keep as HTMLInputElement).value).toBe("");
  });

  it("restores the defaults only after a yes", async () => {
    const actions = showSettings();
    host.confirmAnswer = false;
    await userEvent.click(screen.getByRole("button", { name: "Restore defaults" }));
    expect(actions.patch).not.toHaveBeenCalled();
    host.confirmAnswer = true;
    await userEvent.click(screen.getByRole("button", { name: "Restore defaults" }));
    expect(host.questions).toEqual(["Reset your preferences to their defaults? Your library folders are kept.", "Reset your preferences to their defaults? Your library folders are kept."]);
    expect(actions.patch).toHaveBeenCalledWith(expect.objectContaining({ localPhotoScanning: true, pausedLibraryRoots: [] }));
  });

  it.each([
    ["a check that could not run", "offline", "Could not check for updates. Check your connection and try again."],
    ["no update offered", null, "You're on the latest version."],
  ])("says what the update check found: %s", async (_name, failure, message) => {
    host.updateCheckFailure = failure;
    showSettings();
    await userEvent.click(screen.getByRole("button", { name: "Check for updates" }));
    expect((await screen.findByText(message)).getAttribute("role")).toBe("status");
  });

  it("says why the on-device AI is not ready, and tries again on request", async () => {
    const failed = { running: false, faceReady: false, clipReady: true, pythonReady: true, lastError: "Could not download the face models: HTTP status 404", pythonMissing: false };
    const actions = showSettings({}, { aiStatus: failed });
    expect(screen.getByText(/Sorvi needs its face models to find people/)).toBeTruthy();
    expect(screen.getByText("Cause: Could not download the face models: HTTP status 404")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Try again" }));
    expect(actions.retryAiSetup).toHaveBeenCalledTimes(1);
  });

  // The explanation and its "Cause" line were the core's English in every language.
  it("explains a missing Python in the interface language, the technical cause beside it", () => {
    switchLanguage("de");
    const missing = {
      running: false, faceReady: false, clipReady: false, pythonReady: false, pythonMissing: true,
      lastError: "Sorvi needs Python 3.9 or newer. Cause: no python3 on PATH",
    };
    showSettings({}, { aiStatus: missing });
    expect(screen.getByText(/Sorvi braucht Python 3.9 oder neuer/)).toBeTruthy();
    expect(screen.getByText("Ursache: no python3 on PATH")).toBeTruthy();
    expect(screen.queryByText(/Sorvi needs Python/)).toBeNull();
    switchLanguage("en");
  });

  it("keeps quiet about an old failure once everything is ready", () => {
    showSettings({}, { aiStatus: { running: false, faceReady: true, clipReady: true, pythonReady: true, lastError: "Could not download the face models: timeout", pythonMissing: false } });
    expect(screen.queryByText(/not ready/)).toBeNull();
  });

  it("sets the least certainty of the faces grouped into people", () => {
    const actions = showSettings({ advancedTools: true, consumerSimpleMode: false, faceMinDetectionScore: 0.85 });
    const slider = screen.getByRole("slider", { name: /Least face certainty/ });
    expect((slider as HTMLInputElement).value).toBe("0.85");
    fireEvent.change(slider, { target: { value: "0.9" } });
    expect(actions.patch).toHaveBeenCalledWith({ faceMinDetectionScore: 0.9 });
  });

  it("highlights the face preset nearest the threshold", () => {
    showSettings({ faceMatchThreshold: 0.315 });
    expect(screen.getByRole("button", { name: /^Loose/ }).getAttribute("aria-pressed")).toBe("true");
  });
});
