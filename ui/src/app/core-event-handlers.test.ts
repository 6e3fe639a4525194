import { afterEach, beforeEach, describe, expect, it, vi, type MockInstance } from "vitest";
import { ReloadThrottle } from "@/lib/reload-throttle";
import { useAppStore } from "@/store/app-store";
import { makeProgress } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { aiEventHandlers, libraryEventHandlers } from "./core-event-handlers";
import { reloadMediaList } from "./media-list";
import { shell } from "./shell-store";

const app = () => useAppStore.getState();

describe("scan-seeded", () => {
  let request: MockInstance<ReloadThrottle["request"]>;
  let handlers: ReturnType<typeof libraryEventHandlers>;
  beforeEach(() => {
    freshState();
    const throttle = new ReloadThrottle(async () => undefined);
    request = vi.spyOn(throttle, "request").mockImplementation(() => undefined);
    handlers = libraryEventHandlers(throttle);
  });

  it("keeps the shown session's progress and replaces its total", () => {
    app().setScan(makeProgress({ sessionId: "s1", phase: "index", done: 4, total: 0, currentPath: "/a.jpg", itemsPerSec: 3 }));
    handlers["scan-seeded"]!({ sessionId: "s1", total: 120 });
    expect(app().scan).toEqual(makeProgress({ sessionId: "s1", phase: "index", done: 4, total: 120, currentPath: "/a.jpg", itemsPerSec: 3 }));
    expect(request).toHaveBeenCalledWith(true);
  });

  it("ignores another session's count while a scan is shown, but still reloads", () => {
    const shown = makeProgress({ sessionId: "s1" });
    app().setScan(shown);
    handlers["scan-seeded"]!({ sessionId: "other", total: 99 });
    expect(app().scan).toEqual(shown);
    expect(request).toHaveBeenCalledWith(true);
  });

  it("shows a starting progress when no scan is shown", () => {
    handlers["scan-seeded"]!({ sessionId: "s2", total: 7 });
    expect(app().scan).toEqual({ sessionId: "s2", phase: "index", done: 0, total: 7, currentPath: "Starting scan…", itemsPerSec: 0 });
  });
});

describe("job and AI events through the host", () => {
  let host: FakeHost;
  beforeEach(() => {
    vi.useFakeTimers();
    host = freshState();
    host.answer({
      get_media_count: 3,
      get_media_filtered: [],
      home_stats: null,
      disk_usage_for_roots: { usedBytes: 1, totalBytes: 2 },
      recompute_organization_scores_cmd: 0,
      face_list_people: [],
      face_list_trombinoscope: [],
    });
    // A screen whose list is one get_media_filtered per reload (the home screen has none).
    useAppStore.getState().setTab("export");
  });
  afterEach(() => vi.useRealTimers());

  function subscribe() {
    const throttle = new ReloadThrottle(reloadMediaList);
    const handlers = { ...libraryEventHandlers(throttle), ...aiEventHandlers() };
    for (const [name, handler] of Object.entries(handlers)) host.listen(name, (e) => (handler as (p: unknown) => void)(e.payload));
  }

  it("reloads once for a burst of three progress events and stores the last payload", async () => {
    subscribe();
    for (const done of [1, 2, 3]) {
      host.emit("scan-progress", makeProgress({ done }));
      await vi.advanceTimersByTimeAsync(300);
    }
    await vi.advanceTimersByTimeAsync(5000);
    expect(host.callsOf("get_media_filtered")).toHaveLength(1);
    expect(app().scan?.done).toBe(3);
  });

  it("clears the scan, keeps its summary and forces reloads when the scan ends", async () => {
    subscribe();
    host.emit("scan-progress", makeProgress());
    await vi.advanceTimersByTimeAsync(100);
    const summary = { sessionId: "s1", discovered: 5, indexedOk: 4, indexedFailed: 1 };
    host.emit("scan-done", summary);
    await vi.advanceTimersByTimeAsync(100);
    expect(app().scan).toBeNull();
    expect(shell().scanSummary).toEqual(summary);
    expect(shell().diskUsage).toEqual({ usedBytes: 1, totalBytes: 2 });
    expect(host.callsOf("recompute_organization_scores_cmd")).toHaveLength(1);
    // The progress reload, the forced one of the end, and the one after the scores.
    expect(host.callsOf("get_media_filtered")).toHaveLength(3);
  });

  // A photo the watcher added showed in the library while the home screen and the
  // settings still counted the library without it.
  it("reloads the list and the library's totals when the watcher indexed files", async () => {
    subscribe();
    const stats = { mediaCount: 4, photoCount: 4, videoCount: 0, duplicateExtraFiles: 0, blurryPhotoCount: 0, missingDateCount: 0, unnamedFacesCount: 0, momentsLabelCount: 0, topPlaces: [], topScenes: [], libraryHealthScore: 100 };
    host.answer({ home_stats: stats });
    host.emit("library-files-changed", { paths: ["/lib/new.jpg"] });
    await vi.advanceTimersByTimeAsync(100);
    expect(host.callsOf("get_media_filtered")).toHaveLength(1);
    expect(shell().homeStats).toEqual(stats);
  });

  it("tells the user what a file operation left for later", async () => {
    subscribe();
    host.emit("file-operation-warning", { text: "The files are in place, but the catalogue could not be brought up to date yet." });
    await vi.advanceTimersByTimeAsync(0);
    expect(host.messages).toEqual(["The files are in place, but the catalogue could not be brought up to date yet."]);
  });

  it("stores download progress until the AI preparation is done", () => {
    subscribe();
    host.emit("model-download-progress", { label: "face", bytesDone: 5, bytesTotal: 10, phase: "download" });
    expect(shell().downloadProgress?.label).toBe("face");
    const status = { running: false, faceReady: true, clipReady: true, pythonReady: true, lastError: null, pythonMissing: false };
    host.emit("ai-prefetch-done", status);
    expect(shell()).toMatchObject({ aiStatus: status, downloadProgress: null });
  });
});
