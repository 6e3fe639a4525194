import { beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeHost } from "@/testing/fake-host";
import { makeItem } from "@/testing/data";
import { freshState } from "@/testing/fresh-state";
import type { SortPlanEntry } from "@/types/records";
import { applyExportPlan, buildExportPlan, kPlanPage, openExportFolder, pickExportDestination, setExportCriteria } from "./export-actions";
import { patchShell, shell } from "./shell-store";

let host: FakeHost;

const entries = (count: number, from = 0): SortPlanEntry[] =>
  Array.from({ length: count }, (_, i) => ({ fromPath: `/lib/${from + i}.jpg`, toPath: `/out/${from + i}.jpg`, action: "copy" }));

beforeEach(() => {
  host = freshState();
  host.answer({ get_media_count: 0, get_media_filtered: [], list_operation_manifests: [] });
  patchShell({ exportDestination: "/out" });
});

describe("buildExportPlan", () => {
  it("asks for the plan page by page, so a large export is never cut short", async () => {
    host.on("build_sort_plan_cmd", (args) => {
      const { offset } = args.req as { offset: number };
      return entries(offset === 0 ? kPlanPage : 7, offset);
    });
    await buildExportPlan({ mediaType: "photo" });
    expect(host.callsOf("build_sort_plan_cmd").map((a) => (a.req as { offset: number; limit: number }).offset)).toEqual([0, kPlanPage]);
    expect(shell().exportPlan).toHaveLength(kPlanPage + 7);
    expect(shell().exportFeedback?.text).toBe(
      "Preview ready: 5,007 file operations. Dry run validates the export before you copy anything.",
    );
  });

  it.each([
    [{ exportDestination: "  " }, "Choose a destination folder (Pick or paste a path) before building a plan."],
    [{ exportPattern: " " }, "Pattern cannot be empty."],
  ])("stops with %j", async (patch, text) => {
    patchShell(patch);
    await buildExportPlan({});
    expect(shell().exportFeedback).toMatchObject({ kind: "err", text });
    expect(host.callsOf("build_sort_plan_cmd")).toEqual([]);
  });

  it.each([
    [{ userTag: "beach" }, "Preview is empty: nothing matched the current criteria. Adjust person, date, place, or action filters and try again."],
    [{}, "Preview is empty: no media matched, or the library is empty. Scan folders first."],
  ])("explains an empty plan for %j", async (criteria, text) => {
    host.answer({ build_sort_plan_cmd: [] });
    await buildExportPlan(criteria);
    expect(shell().exportFeedback).toMatchObject({ kind: "err", text });
  });

  // The estimate and the thumbnails came from the first 1,200 items the screen had
  // loaded: a year of 137 photos (2.49 MB) read as 411 MB and showed no thumbnail.
  it("takes the plan's sizes and first thumbnails from the catalogue, with the plan's criteria", async () => {
    const criteria = { capturedAfter: "2005-01-01", capturedBefore: "2005-12-31" };
    host.answer({
      build_sort_plan_cmd: entries(137),
      get_media_totals: { count: 137, totalBytes: 2_610_000, sizedCount: 137 },
      get_media_filtered: [
        makeItem(1, { thumbnailPath: "/thumbs/1.jpg" }),
        makeItem(2, { thumbnailPath: null }),
        ...[3, 4, 5, 6].map((id) => makeItem(id, { thumbnailPath: `/thumbs/${id}.jpg` })),
      ],
    });
    await buildExportPlan(criteria);
    expect(host.callsOf("get_media_totals")).toEqual([{ filter: criteria }]);
    expect(host.callsOf("get_media_filtered").map((a) => (a.req as { filter: unknown; sortBy: string }).filter)).toEqual([criteria]);
    expect(shell().exportPlanSources?.totals.totalBytes).toBe(2_610_000);
    expect(shell().exportPlanSources?.previews.map((item) => item.id)).toEqual([1, 3, 4, 5]);
    // A new criterion drops the figures with the plan.
    setExportCriteria({});
    expect(shell().exportPlanSources).toBeNull();
  });

  it("builds the plan when the catalogue's figures cannot be had, and says nothing of its size", async () => {
    host.answer({ build_sort_plan_cmd: entries(3) });
    host.on("get_media_totals", () => {
      throw "database is locked";
    });
    await buildExportPlan({});
    expect(shell().exportPlan).toHaveLength(3);
    expect(shell().exportPlanSources).toBeNull();
  });

  it("shows a failure and empties the plan", async () => {
    patchShell({ exportPlan: entries(2) });
    host.on("build_sort_plan_cmd", () => {
      throw "unknown token {wat}";
    });
    await buildExportPlan({});
    expect(shell().exportPlan).toEqual([]);
    expect(shell().exportFeedback).toEqual({ kind: "err", text: "unknown token {wat}" });
  });
});

describe("applyExportPlan", () => {
  it("counts what the skip rule left out", async () => {
    patchShell({ exportPlan: entries(3), collisionStrategy: "skip" });
    host.answer({ apply_sort_plan_cmd: JSON.stringify(entries(2)) });
    await applyExportPlan(false);
    expect(host.callsOf("apply_sort_plan_cmd")).toEqual([
      { req: { entries: entries(3), dryRun: false, collision: "skip" }, xmpSidecars: false },
    ]);
    expect(shell().exportFeedback?.text).toBe("Applied: 2 file operations. Use Undo in Activity if needed.");
    expect(shell().exportOutcome).toEqual({ copied: 2, skipped: 1, movedAside: 0, dryRun: false, destination: "/out" });
    expect(host.callsOf("list_operation_manifests")).toHaveLength(1);
  });

  // Files the overwrite rule moved aside were counted as copies, and skips were lost.
  it("counts the copies and the files they replaced apart", async () => {
    patchShell({ exportPlan: entries(2), collisionStrategy: "overwrite" });
    const [first, second] = entries(2);
    const aside = { fromPath: first.toPath, toPath: "/archive/0.jpg", action: "aside" };
    host.answer({ apply_sort_plan_cmd: JSON.stringify([aside, first, second]) });
    await applyExportPlan(false);
    expect(shell().exportOutcome).toEqual({ copied: 2, skipped: 0, movedAside: 1, dryRun: false, destination: "/out" });
  });

  it("reads an answer that is no list as the whole plan, and a dry run reloads nothing", async () => {
    patchShell({ exportPlan: entries(3) });
    host.answer({ apply_sort_plan_cmd: "garbled" });
    await applyExportPlan(true);
    expect(shell().exportFeedback?.text).toBe("Dry run complete: would process 3 paths. No files were copied or moved.");
    expect(host.callsOf("list_operation_manifests")).toEqual([]);
  });

  it("sends a large plan in parts, each its own operation", async () => {
    patchShell({ exportPlan: entries(kPlanPage + 2) });
    host.on("apply_sort_plan_cmd", (args) => JSON.stringify((args.req as { entries: SortPlanEntry[] }).entries));
    await applyExportPlan(false);
    expect(host.callsOf("apply_sort_plan_cmd").map((a) => (a.req as { entries: unknown[] }).entries.length)).toEqual([kPlanPage, 2]);
    expect(shell().exportFeedback?.text).toBe(
      "Applied: 5,002 file operations in 2 parts, each undone on its own from Activity.",
    );
  });

  it("keeps the plan after a failure and shows the core's text", async () => {
    patchShell({ exportPlan: entries(1) });
    host.on("apply_sort_plan_cmd", () => {
      throw "copy /lib/0.jpg -> /out/0.jpg: Read-only file system (os error 30)";
    });
    await applyExportPlan(false);
    expect(shell().exportPlan).toHaveLength(1);
    expect(shell().exportFeedback).toEqual({ kind: "err", text: "copy /lib/0.jpg -> /out/0.jpg: Read-only file system (os error 30)" });
    expect(shell().loading).toBe(false);
  });

  it("has the core write the sidecars with the copies, and counts those written and left out", async () => {
    patchShell({ exportPlan: entries(2), exportAlsoXmp: true });
    host.answer({
      apply_sort_plan_cmd: JSON.stringify([...entries(2), { fromPath: "/out/0.jpg", toPath: "/out/0.xmp", action: "sidecar" }]),
    });
    await applyExportPlan(false);
    expect(host.callsOf("apply_sort_plan_cmd")).toMatchObject([{ req: { dryRun: false }, xmpSidecars: true }]);
    expect(host.callsOf("write_xmp_sidecar")).toEqual([]);
    expect(shell().exportOutcome).toEqual({ copied: 2, skipped: 0, movedAside: 0, dryRun: false, xmpWritten: 1, xmpSkipped: 1, destination: "/out" });
    expect(shell().exportFeedback?.text).toBe("Applied: 2 file operations. Use Undo in Activity if needed.");

    // A dry run writes no sidecar.
    await applyExportPlan(true);
    expect(host.callsOf("apply_sort_plan_cmd")[1]).toMatchObject({ req: { dryRun: true }, xmpSidecars: false });
  });

  it("asks for a plan first", async () => {
    await applyExportPlan(false);
    expect(shell().exportFeedback).toMatchObject({ kind: "err", text: "Build a plan first." });
  });
});

describe("the plan's inputs", () => {
  it("drop the plan and the outcome when the criteria, a pattern or the destination change", () => {
    for (const patch of [{ exportPattern: "{year}" }, { exportDestination: "/elsewhere" }, { exportAlbumFolder: "Trip" }]) {
      patchShell({ exportPlan: entries(1), exportOutcome: { copied: 1, skipped: 0, movedAside: 0, dryRun: false, destination: "/out" } });
      patchShell(patch);
      expect([patch, shell().exportPlan, shell().exportOutcome]).toEqual([patch, [], null]);
    }
    patchShell({ exportPlan: entries(1) });
    setExportCriteria({ personId: 3 });
    expect(shell().exportPlan).toEqual([]);
    patchShell({ exportPlan: entries(1) });
    patchShell({ collisionStrategy: "overwrite" });
    expect(shell().exportPlan).toHaveLength(1);
  });
});

describe("the destination", () => {
  it("is sent as the folder picker gives it", async () => {
    host.answer({ pick_folder: "/home/u/Back\\up ", build_sort_plan_cmd: [] });
    await pickExportDestination();
    await buildExportPlan({});
    expect(host.callsOf("build_sort_plan_cmd").map((a) => (a.req as { destRoot: string }).destRoot)).toEqual(["/home/u/Back\\up "]);
  });
});

describe("openExportFolder", () => {
  it("opens the folder the export wrote to, and tells when it is gone", async () => {
    const openPath = vi.spyOn(host, "openPath").mockRejectedValue("no such folder or file: /out");
    patchShell({ exportOutcome: { copied: 1, skipped: 0, movedAside: 0, dryRun: false, destination: "/out" } });
    await openExportFolder();
    expect(openPath).toHaveBeenCalledWith("/out");
    expect(shell().exportFeedback).toEqual({ kind: "err", text: "no such folder or file: /out" });
  });
});
