import { beforeEach, describe, expect, it } from "vitest";
import { useAppStore } from "@/store/app-store";
import { makeItem, makeProgress } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { switchLanguage } from "@/lib/i18n/i18n";
import { ReloadThrottle } from "@/lib/reload-throttle";
import { CoreFailure } from "@/platform/core-failure";
import { libraryEventHandlers } from "./core-event-handlers";
import { addFolder, enrich, removeFolder, scanLibrary } from "./scan-actions";

const app = () => useAppStore.getState();

let host: FakeHost;
beforeEach(() => {
  host = freshState();
  host.answer({ get_media_count: 0, get_media_filtered: [] });
});

describe("addFolder", () => {
  beforeEach(() => {
    host.answer({ pick_folder: "/photos", add_library_folder: null, list_library_folders: ["/photos"], start_scan: "id" });
  });

  it("adds the picked folder, shows the library and shows the scan starting", async () => {
    expect(await addFolder()).toBe(true);
    const [scan] = host.callsOf("start_scan");
    expect(scan.paths).toEqual(["/photos"]);
    expect(app()).toMatchObject({ tab: "library", libraryViewMode: "grid", roots: ["/photos"] });
    expect(app().scan).toEqual({
      sessionId: scan.sessionId,
      phase: "index",
      done: 0,
      total: 0,
      currentPath: "Starting scan…",
      itemsPerSec: 0,
    });
  });

  it("does nothing when the picker is cancelled", async () => {
    host.answer({ pick_folder: null });
    expect(await addFolder()).toBe(false);
    expect(host.callsOf("add_library_folder")).toEqual([]);
    expect(app().tab).toBe("home");
  });

  it("shows the core's text when adding fails", async () => {
    host.on("add_library_folder", () => {
      throw "disk I/O error";
    });
    expect(await addFolder()).toBe(false);
    expect(host.messages).toEqual(["disk I/O error"]);
    expect(host.callsOf("start_scan")).toEqual([]);
  });

  it.each([
    ["stays silent when a scan already runs", new CoreFailure("Scan already running", "scan_running"), []],
    // Decided by the code, not the words: a text that merely mentions them is shown.
    ["shows a failure whose text only reads alike", "Scan already running? disk I/O error", ["Scan already running? disk I/O error"]],
    [
      "shows any other start failure in the interface's words",
      new CoreFailure("Library enrichment is running. Wait for it to finish.", "enrichment_running"),
      ["Library enrichment is running. Wait for it to finish."],
    ],
  ])("%s", async (_name, failure, messages) => {
    host.on("start_scan", () => {
      throw failure;
    });
    expect(await addFolder()).toBe(true);
    expect(host.messages).toEqual(messages);
    expect(app().scan).toBeNull();
  });
});

describe("enrich", () => {
  it("shows a refusal the core names in the chosen language", async () => {
    switchLanguage("de");
    host.on("start_library_enrichment", () => {
      throw new CoreFailure("Turn on local photo scanning and face grouping in Settings to find people.", "people_off");
    });
    await enrich("people");
    expect(host.messages).toEqual(["Schalten Sie in den Einstellungen das lokale Fotoscannen und die Gesichtsgruppierung ein, um Personen zu finden."]);
    expect(app().enrichment).toBeNull();
  });
});

describe("removeFolder", () => {
  const longPath = `/media/${"a".repeat(100)}/holiday`;

  it("removes nothing when the question is answered no", async () => {
    host.confirmAnswer = false;
    await removeFolder("/photos", true);
    expect(host.questions).toHaveLength(1);
    expect(host.callsOf("remove_library_folder")).toEqual([]);
  });

  it("asks with a shortened path and removes with the purge flag on yes", async () => {
    host.answer({ remove_library_folder: { removedFromList: true, purgedMediaCount: 3 }, list_library_folders: [] });
    app().setSelected(makeItem(1));
    await removeFolder(longPath, true);
    expect(host.questions[0]).toContain(`${longPath.slice(0, 40)}…${longPath.slice(-40)}`);
    expect(host.callsOf("remove_library_folder")).toEqual([{ path: longPath, purgeIndex: true }]);
    expect(app().selected).toBeNull();
  });
});


// The loopback door answers a command and streams events on separate connections, so a
// short job's events can all arrive before its start command answers.
describe("a job whose events arrive before its start answers", () => {
  const doneOf = {
    scan: (sessionId: string) => ["scan-done", { sessionId, discovered: 2, indexedOk: 2, indexedFailed: 0 }] as const,
    enrichment: () =>
      ["enrichment-done", { ok: true, error: null, mediaTotal: 2, photosTotal: 2, facesRan: 0, clipRan: 0, placesRan: 0, matchedFaces: 0 }] as const,
  };
  const starts = [
    { name: "a folder add", command: "start_scan", job: "scan" as const, run: () => addFolder() },
    { name: "a library scan", command: "start_scan", job: "scan" as const, run: () => scanLibrary() },
    { name: "an enrichment", command: "start_library_enrichment", job: "enrichment" as const, run: () => enrich(null) },
  ];

  beforeEach(() => {
    host.answer({
      pick_folder: "/photos",
      add_library_folder: null,
      list_library_folders: ["/photos"],
      home_stats: null,
      disk_usage_for_roots: null,
      recompute_organization_scores_cmd: 0,
      face_list_people: [],
      face_list_trombinoscope: [],
    });
    app().setRoots(["/photos"]);
    const handlers = libraryEventHandlers(new ReloadThrottle(async () => undefined));
    for (const [name, handler] of Object.entries(handlers)) host.listen(name, (e) => (handler as (p: unknown) => void)(e.payload));
  });

  it.each(starts)("leaves no banner after $name that ended first", async ({ command, job, run }) => {
    host.on(command, (args) => {
      const [event, payload] = doneOf[job](String(args.sessionId));
      host.emit(event, payload);
      return "started";
    });
    await run();
    expect(app().scan).toBeNull();
    expect(app().enrichment).toBeNull();
  });

  it.each(starts)("keeps the progress $name already reported", async ({ command, job, run }) => {
    let progress = makeProgress();
    host.on(command, (args) => {
      progress = makeProgress({ sessionId: String(args.sessionId), phase: job === "scan" ? "index" : "enrich", done: 3, total: 9 });
      host.emit(job === "scan" ? "scan-progress" : "enrichment-progress", progress);
      return "started";
    });
    await run();
    expect(job === "scan" ? app().scan : app().enrichment).toEqual(progress);
  });
});
