import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { switchLanguage } from "@/lib/i18n/i18n";
import { makeItem } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import type { DuplicateGroup } from "@/types/records";
import { CleanupScreen, type CleanupActions, type CleanupScreenProps } from "./cleanup-screen";
import type { DuplicateReviewState } from "./review-dialog";

let host: FakeHost;

const exact = (id: string, first: number): DuplicateGroup => ({
  id,
  reason: "exact_duplicate",
  confidence: "high",
  bestId: first,
  items: [0, 1, 2].map((k) => makeItem(first + k, { fileSize: 1024 * 1024, fileName: `g${first + k}.jpg` })),
});

function reviewState(): DuplicateReviewState {
  return {
    groups: [exact("a", 1), exact("b", 10)],
    keepers: {},
    dupThreshold: 10,
    analyzed: true,
    progress: null,
    destination: "",
    feedback: null,
    collision: "rename",
    busy: false,
  };
}

function showCleanup(review: Partial<DuplicateReviewState> = {}, overrides: Partial<CleanupScreenProps> = {}) {
  const actions: CleanupActions = {
    analyze: vi.fn(),
    setDupThreshold: vi.fn(),
    pickDestination: vi.fn(),
    setDestination: vi.fn(),
    chooseKeeper: vi.fn(),
    preview: vi.fn(),
    compare: vi.fn(),
    saveKeepers: vi.fn(),
    archiveExtras: vi.fn(async (group: DuplicateGroup) => group.items.length - 1),
    scanLibrary: vi.fn(),
    openActivity: vi.fn(),
    libraryRefresh: vi.fn(async () => undefined),
  };
  const props: CleanupScreenProps = {
    review: { ...reviewState(), ...review },
    libraryEmpty: false,
    libraryVersion: 0,
    storageToRecoverGb: 0,
    recentActivity: [],
    actions,
    ...overrides,
  };
  const view = render(createElement(CleanupScreen, props));
  return Object.assign(actions, { rerender: (next: Partial<CleanupScreenProps>) => view.rerender(createElement(CleanupScreen, { ...props, ...next })) });
}

beforeEach(() => {
  host = freshState();
  host.answer({
    get_cleanup_hub_stats_cmd: { blurryCount: 2, blurryBytes: 3 * 1024 * 1024, largeVideoCount: 0, largeVideoBytes: 0 },
    cleanup_progress_get: [7, 1, null],
    cleanup_progress_increment: null,
    record_recipe_run_cmd: null,
  });
});

describe("the clean-up screen", () => {
  // The cards kept their counts after a new folder was scanned.
  it("reads its hub figures again when the library changes", async () => {
    const { rerender } = showCleanup();
    await screen.findByText("3.0 MB · items");
    host.answer({ get_cleanup_hub_stats_cmd: { blurryCount: 5, blurryBytes: 8 * 1024 * 1024, largeVideoCount: 0, largeVideoBytes: 0 } });
    rerender({ libraryVersion: 1 });
    await screen.findByText("8.0 MB · items");
  });

  it("shows what each kind can free, and the lifetime count from the core", async () => {
    showCleanup();
    const exactCard = screen.getByRole("group", { name: "Exact copies" });
    expect(exactCard.textContent).toBe("Exact copies24.0 MB · recoverable");
    await screen.findByText("3.0 MB · items");
    expect(screen.getByRole("group", { name: "Space to recover" }).textContent).toContain("4.0 MB");
    const progress = screen.getByRole("region", { name: "Cleanup progress" });
    await within(progress).findByText("7");
  });

  it("counts a kept recommendation with what it moved, and a skip without, walking on", async () => {
    const actions = showCleanup();
    const walk = screen.getByRole("region", { name: "Safest place to start" });
    expect(within(walk).getByText("Group 1 of 2")).toBeTruthy();
    await userEvent.click(within(walk).getByRole("button", { name: "Skip group" }));
    expect(within(walk).getByText("Group 1 of 1")).toBeTruthy();
    await userEvent.click(within(walk).getByRole("button", { name: "Keep recommended" }));
    expect(actions.archiveExtras).toHaveBeenCalledWith(expect.objectContaining({ id: "b" }));
    expect(host.callsOf("cleanup_progress_increment")).toEqual([
      { category: "exact", reviewedDelta: 1, archivedDelta: 0 },
      { category: "exact", reviewedDelta: 1, archivedDelta: 2 },
    ]);
    expect(screen.getByTestId("reviewed-percent").textContent).toBe("100%");
  });

  // Regression: after three "Keep recommended" the walk-through said "Group 1 of 785"
  // while the remaining groups said 782: the analysis run after each archive dropped the
  // reviewed group, and the count took it off a second time.
  it("tells the same number of groups left in the walk-through and the progress, after each action", async () => {
    const groups = [exact("a", 1), exact("b", 10), exact("c", 20), exact("d", 30)];
    const actions = showCleanup({ groups });
    const walk = screen.getByRole("region", { name: "Safest place to start" });
    const progress = screen.getByRole("region", { name: "Cleanup progress" });
    const remaining = () => within(progress).getByText("Remaining groups").nextElementSibling?.textContent;
    await userEvent.click(within(walk).getByRole("button", { name: "Keep recommended" }));
    // The analysis runs again after the archive: the group is gone from the list.
    actions.rerender({ review: { ...reviewState(), groups: groups.slice(1) } });
    expect(within(walk).getByText("Group 1 of 3")).toBeTruthy();
    expect(remaining()).toBe("3");
    await userEvent.click(within(walk).getByRole("button", { name: "Skip group" }));
    expect(within(walk).getByText("Group 1 of 2")).toBeTruthy();
    expect(remaining()).toBe("2");
    expect(screen.getByTestId("reviewed-percent").textContent).toBe("50%");
    // Found again with its keeper and a favourite left, a reviewed group is not new.
    actions.rerender({ review: { ...reviewState(), groups: [{ ...groups[0], items: groups[0].items.slice(0, 2) }, ...groups.slice(2)] } });
    expect(within(walk).getByText("Group 1 of 2")).toBeTruthy();
    expect(remaining()).toBe("2");
  });

  // Under German labels the best copy's capture date read "May 1, 2024".
  it("dates the best copy in the interface's language", () => {
    switchLanguage("de");
    showCleanup();
    expect(screen.getByTestId("walkthrough-keeper").textContent).toContain("1. Mai 2024");
  });

  // The best version and its copies showed file names alone: the same name in a dated
  // event folder and in a backup folder could not be told apart.
  it("shows each copy's folder beside its name", () => {
    const copies: DuplicateGroup = {
      id: "c",
      reason: "exact_duplicate",
      confidence: "high",
      bestId: 1,
      items: [
        makeItem(1, { fileName: "IMG_0042.JPG", filePath: "/home/me/Pictures/2019-07 Lake trip/IMG_0042.JPG" }),
        makeItem(2, { fileName: "IMG_0042.JPG", filePath: "/home/me/Pictures/Backup/Old laptop 2016/IMG_0042.JPG" }),
      ],
    };
    showCleanup({ groups: [copies] });
    const keeper = screen.getByTestId("walkthrough-keeper");
    expect(keeper.textContent).toContain("…/Pictures/2019-07 Lake trip");
    const others = screen.getByRole("heading", { name: "Other duplicates" }).parentElement!;
    expect(others.textContent).toContain("…/Backup/Old laptop 2016");
    expect(within(others).getByTitle("/home/me/Pictures/Backup/Old laptop 2016")).toBeTruthy();
    // In Arabic the folders read "Backup/Old laptop 2016/…": a path keeps its own direction.
    for (const folder of ["…/Pictures/2019-07 Lake trip", "…/Backup/Old laptop 2016"]) {
      expect(screen.getByText(folder).closest("bdi")?.getAttribute("dir")).toBe("ltr");
    }
  });

  it("counts nothing when keeping the recommendation moved nothing", async () => {
    const actions = showCleanup();
    vi.mocked(actions.archiveExtras).mockResolvedValue(0);
    await userEvent.click(screen.getByRole("button", { name: "Keep recommended" }));
    expect(host.callsOf("cleanup_progress_increment")).toEqual([]);
  });

  it("offers a scan on an empty library", async () => {
    const actions = showCleanup({}, { libraryEmpty: true });
    await userEvent.click(screen.getByRole("button", { name: "Scan library" }));
    expect(actions.scanLibrary).toHaveBeenCalled();
    expect(screen.getByText("No cleanup suggestions yet")).toBeTruthy();
  });

  it("shows one kind of group in the review, or all of them", async () => {
    const near: DuplicateGroup = { ...exact("n", 20), reason: "near_duplicate", confidence: "high" };
    showCleanup({ groups: [exact("a", 1), near] });
    await userEvent.click(screen.getByRole("button", { name: "Review queue" }));
    const dialog = screen.getByRole("dialog", { name: "Duplicate review" });
    expect(within(dialog).getAllByRole("article")).toHaveLength(2);
    await userEvent.click(within(dialog).getByRole("button", { name: "Close" }));
    const similar = screen.getByRole("article", { name: "Similar photos" });
    await userEvent.click(within(similar).getByRole("button", { name: "Review" }));
    const filtered = screen.getByRole("dialog", { name: "Similar photos" });
    expect(within(filtered).getAllByRole("article").map((a) => a.getAttribute("aria-label"))).toEqual(["Very similar"]);
    await userEvent.click(within(filtered).getByRole("button", { name: "Show all types" }));
    expect(within(screen.getByRole("dialog", { name: "Duplicate review" })).getAllByRole("article")).toHaveLength(2);
  });

  // The blurry review asked for the 800 newest candidates only and said "1 of 800" while
  // its card counted 1,057.
  it("reviews every blurry candidate its card counts, softest first, a page at a time", async () => {
    host.answer({ get_cleanup_hub_stats_cmd: { blurryCount: 1057, blurryBytes: 0, largeVideoCount: 0, largeVideoBytes: 0 }, set_protected_cmd: null });
    host.on("get_media_filtered", (args) => {
      const { offset, limit } = args.req as { offset: number; limit: number };
      const count = Math.max(0, Math.min(limit, 1057 - offset));
      return Array.from({ length: count }, (_, k) => makeItem(offset + k + 1, { blurScore: (offset + k) / 1000, fileName: `soft-${offset + k + 1}.jpg` }));
    });
    showCleanup();
    await screen.findByText("1,057");
    await userEvent.click(within(screen.getByRole("article", { name: "Blurry photos" })).getByRole("button", { name: "Review" }));
    const flow = screen.getByRole("dialog", { name: "Blurry photos" });
    await within(flow).findByText("soft-1.jpg");
    expect(within(flow).getByText("1 of 1,057 in queue")).toBeTruthy();
    expect(host.callsOf("get_media_filtered")).toEqual([
      { req: { offset: 0, limit: 800, sortBy: "blur", ascending: true, filter: { mediaType: "photo", maxBlur: 3, isProtected: false } } },
    ]);
    await userEvent.click(within(flow).getByRole("button", { name: "Keep in library" }));
    await within(flow).findByText("soft-2.jpg");
    expect(within(flow).getByText("1 of 1,056 in queue")).toBeTruthy();
  });

  // Regression: the blurry flow said archived files were "copied aside" (they move out of
  // their folders), the burst hint named an archive folder of the duplicate review, the
  // sharpness score read "Blur", and neither the blurry nor the large-video flow said
  // which folder a file was in.
  it("says where files go and which folder each is in, in every review flow", async () => {
    host.answer({ get_cleanup_hub_stats_cmd: { blurryCount: 1, blurryBytes: 0, largeVideoCount: 1, largeVideoBytes: 0 } });
    host.on("get_media_filtered", (args) => {
      const { filter } = args.req as { filter: { mediaType: string } };
      return filter.mediaType === "photo"
        ? [makeItem(5, { blurScore: 0.5, fileName: "soft.jpg", filePath: "/home/me/Pictures/2019 Lake/soft.jpg" })]
        : [makeItem(6, { mediaType: "video", durationSecs: 95, fileName: "clip.mp4", filePath: "/home/me/Videos/Phone/clip.mp4" })];
    });
    const burst: DuplicateGroup = { ...exact("burst", 40), reason: "burst", confidence: "high" };
    showCleanup({ groups: [burst] });
    const review = (name: string) => userEvent.click(within(screen.getByRole("article", { name })).getByRole("button", { name: "Review" }));

    await review("Blurry photos");
    let flow = screen.getByRole("dialog", { name: "Blurry photos" });
    await within(flow).findByText("soft.jpg");
    expect(within(flow).getByTitle("/home/me/Pictures/2019 Lake").textContent).toBe("…/Pictures/2019 Lake");
    expect(flow.textContent).toContain("Sharpness 0.5");
    expect(flow.textContent).toContain("Archiving moves photos out of their folders into Sorvi_Archive (under app data)");
    await userEvent.click(within(flow).getByRole("button", { name: "Close" }));

    await review("Large videos");
    flow = screen.getByRole("dialog", { name: "Large videos" });
    await within(flow).findByText("clip.mp4");
    expect(within(flow).getByTitle("/home/me/Videos/Phone")).toBeTruthy();
    await userEvent.click(within(flow).getByRole("button", { name: "Close" }));

    await review("Burst sequences");
    flow = screen.getByRole("dialog", { name: "Burst sequences" });
    expect(flow.textContent).toContain("Extras move to Sorvi_Archive (under app data)");
    expect(flow.textContent).not.toContain("your archive folder");
    expect(flow.textContent?.match(/Sharpness/g)).toHaveLength(3);
  });

  it("records a guided review only when it did something", async () => {
    host.answer({ get_media_filtered: [makeItem(5, { blurScore: 0.5, fileName: "soft.jpg" })], set_protected_cmd: null });
    showCleanup();
    const open = () => userEvent.click(within(screen.getByRole("article", { name: "Blurry photos" })).getByRole("button", { name: "Review" }));
    await open();
    let flow = screen.getByRole("dialog", { name: "Blurry photos" });
    await within(flow).findByText("soft.jpg");
    await userEvent.click(within(flow).getByRole("button", { name: "Close" }));
    expect(host.callsOf("record_recipe_run_cmd")).toEqual([]);

    await open();
    flow = screen.getByRole("dialog", { name: "Blurry photos" });
    await userEvent.click(await within(flow).findByRole("button", { name: "Keep in library" }));
    await within(flow).findByText("No blurry candidates match this filter. Great news.");
    expect(host.callsOf("set_protected_cmd")).toEqual([{ mediaId: 5, protected: true }]);
    await userEvent.click(within(flow).getByRole("button", { name: "Close" }));
    expect(host.callsOf("record_recipe_run_cmd")).toEqual([
      { recipeId: "cleanup_blurry", ok: true, detail: '{"kept":1,"archived":0}', affectedCount: 0 },
    ]);
  });
});
