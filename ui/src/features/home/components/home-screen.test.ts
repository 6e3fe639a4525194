import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { DashboardStats } from "@/lib/dashboard-stats";
import { switchLanguage } from "@/lib/i18n/i18n";
import { makeItem } from "@/testing/data";
import { freshState } from "@/testing/fresh-state";
import type { HomeStats } from "@/types/records";
import { inboxItems } from "../home-figures";
import { HomeScreen, type HomeScreenProps } from "./home-screen";

const kStats: DashboardStats = {
  mediaCount: 1050,
  duplicatesCount: 0,
  peopleCount: 0,
  momentsCount: 0,
  storageToRecoverGb: 0.4,
  storageUsedLabel: "—",
  storageFreeLabel: "—",
  storagePercent: 0,
};

const kHomeStats: HomeStats = {
  mediaCount: 1050,
  photoCount: 1000,
  videoCount: 50,
  duplicateExtraFiles: 0,
  blurryPhotoCount: 12,
  missingDateCount: 3,
  unnamedFacesCount: 0,
  momentsLabelCount: 2,
  topPlaces: [["Paris", 5]],
  topScenes: [["pool_resort", 4]],
  libraryHealthScore: 62,
};

beforeEach(() => {
  freshState();
});

function showHome(overrides: Partial<HomeScreenProps> = {}) {
  const props: HomeScreenProps = {
    stats: kStats,
    homeStats: kHomeStats,
    inbox: [],
    libraryRoots: ["/lib"],
    scanOrEnrichBusy: false,
    localPhotoScanning: true,
    faceGroupingEnabled: true,
    sceneAnalysisEnabled: true,
    onImportFolder: vi.fn(),
    onEnrich: vi.fn(),
    onStartCleanup: vi.fn(),
    onBrowseLibrary: vi.fn(),
    onOpenPeople: vi.fn(),
    onOpenMemories: vi.fn(),
    onOpenTime: vi.fn(),
    onTopScene: vi.fn(),
    ...overrides,
  };
  render(createElement(HomeScreen, props));
  return props;
}

const enrichButton = (name: string) => screen.getByRole("button", { name }) as HTMLButtonElement;

describe("the home screen", () => {
  it("shows the figures and the health of a library", () => {
    showHome();
    expect(screen.getByText("1.1k")).toBeTruthy();
    expect(screen.getByText("410 MB")).toBeTruthy();
    expect(screen.getByTestId("health-score").textContent).toBe("62");
    expect(screen.getByText("Good")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Open cleanup" })).toBeTruthy();
    const blur = screen.getByText("Photos needing sharpness review").closest("li")!;
    expect(blur.getAttribute("data-needs-review")).toBe("true");
  });

  it("shows dashes and flags nothing before the statistics arrive", () => {
    showHome({ homeStats: null });
    expect(screen.getByText("Moments found").parentElement?.textContent).toContain("—");
    expect(screen.getByTestId("health-score").textContent).toBe("—");
    expect(screen.getByText("Review")).toBeTruthy();
    const health = screen.getByRole("region", { name: "Library health" });
    expect(within(health).getAllByText("—")).toHaveLength(4);
    expect(health.querySelectorAll('[data-needs-review="true"]')).toHaveLength(0);
  });

  it("invites a first folder when there is none", async () => {
    const props = showHome({ libraryRoots: [] });
    expect(screen.queryByRole("region", { name: "Add context" })).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Import folder" }));
    expect(props.onImportFolder).toHaveBeenCalled();
  });

  it("offers the enrichment card and four empty inbox tiles for an empty library with a folder", () => {
    showHome({ homeStats: null, stats: { ...kStats, mediaCount: 0 } });
    expect(screen.getByRole("region", { name: "Add context" })).toBeTruthy();
    expect(screen.getAllByTestId("inbox-placeholder")).toHaveLength(4);
  });

  // An empty library's home said "We found duplicates that you can review… Review 0
  // duplicates" and "Library health 100".
  it("says nothing false about an empty library", () => {
    const empty = { ...kHomeStats, mediaCount: 0, photoCount: 0, videoCount: 0, blurryPhotoCount: 0, missingDateCount: 0, libraryHealthScore: 100 };
    showHome({ homeStats: empty, stats: { ...kStats, mediaCount: 0 } });
    const review = screen.getByRole("region", { name: "Review duplicates safely" });
    expect(review.textContent).not.toContain("We found duplicates");
    expect(within(review).getByText("No duplicates to review right now. Sorvi looks again after each scan.")).toBeTruthy();
    expect(screen.getByTestId("health-score").textContent).toBe("—");
    expect(screen.getByText("Nothing to check yet")).toBeTruthy();
    expect(screen.queryByText("Great")).toBeNull();
  });

  it("names the duplicates there are to review", () => {
    showHome({ stats: { ...kStats, duplicatesCount: 1234 } });
    expect(screen.getByText("We found duplicates that you can review and clean up with confidence.")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Review 1,234 duplicates" })).toBeTruthy();
  });

  // The inbox showed dates as ISO text in every language, and unreadable files as
  // empty tiles.
  it("shows inbox tiles with pictures and dates in the interface language", () => {
    const tiles = [makeItem(1, { thumbnailPath: "/t/1.jpg", capturedAt: "2024-05-03T10:00:00+00:00" })];
    switchLanguage("de");
    showHome({ inbox: tiles });
    expect(screen.getByText("3. Mai 2024")).toBeTruthy();
    expect(inboxItems([makeItem(2), ...tiles, makeItem(3, { thumbnailPath: "/t/3.jpg", sceneTags: '[{"label":"beach","score":0.9}]' })]).map((i) => i.id)).toEqual([1]);
    expect(inboxItems([makeItem(2)]).map((i) => i.id)).toEqual([2]);
  });

  it.each([
    ["face grouping off", { faceGroupingEnabled: false }, { "All steps": false, "Identify places": false, "People & faces": true, "Scenes & moments": false }],
    ["scene labels off", { sceneAnalysisEnabled: false }, { "All steps": false, "Identify places": false, "People & faces": false, "Scenes & moments": true }],
    ["local scanning off", { localPhotoScanning: false }, { "All steps": false, "Identify places": false, "People & faces": true, "Scenes & moments": true }],
    ["a job running", { scanOrEnrichBusy: true }, { "All steps": true, "Identify places": true, "People & faces": true, "Scenes & moments": true }],
  ])("disables the right enrichment buttons with %s", (_name, overrides, want) => {
    showHome(overrides);
    for (const [name, disabled] of Object.entries(want)) expect([name, enrichButton(name).disabled]).toEqual([name, disabled]);
  });

  it("explains why a blocked step waits and starts an allowed one", async () => {
    const props = showHome({ faceGroupingEnabled: false });
    expect(enrichButton("People & faces").title).toBe("Turn on Face grouping and Local photo scanning in Settings.");
    await userEvent.click(enrichButton("Identify places"));
    expect(props.onEnrich).toHaveBeenCalledWith("places");
  });

  it("leads from the orbit's top scene to the library filtered by it", async () => {
    const props = showHome();
    await userEvent.click(screen.getByRole("button", { name: /Pool \/ resort/ }));
    expect(props.onTopScene).toHaveBeenCalledWith("pool_resort");
  });
});
