import { beforeEach, describe, expect, it } from "vitest";
import { useAppStore } from "@/store/app-store";
import { makeItem } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import type { DuplicateGroup } from "@/types/records";
import { archiveGroupExtras, pickKeeperDestination, saveKeepers } from "./cleanup-actions";
import { analyzeDuplicates, loadDuplicateGroups, setDuplicateKeeper } from "./duplicate-actions";
import { bumpLibraryVersion, patchShell, shell } from "./shell-store";

let host: FakeHost;
let groups: DuplicateGroup[];

const item = (id: number, extra = {}) => makeItem(id, { filePath: `/lib/p${id}.jpg`, fileName: `p${id}.jpg`, ...extra });

beforeEach(() => {
  host = freshState();
  groups = [{ id: "g1", items: [item(1), item(2), item(3)], bestId: 1, reason: "exact_duplicate", confidence: "high" }];
  host.answer({
    get_media_count: 0,
    get_media_filtered: [],
    list_operation_manifests: [],
    archive_media_paths: "[]",
    apply_sort_plan_cmd: "[]",
  });
  host.on("get_duplicate_groups", () => groups);
});

async function analyzed(): Promise<void> {
  await analyzeDuplicates();
}

describe("the duplicate analysis", () => {
  it("keeps the keeper the user chose through a new analysis whose group ids are new", async () => {
    await analyzed();
    setDuplicateKeeper("g1", 2);
    groups = [{ id: "g1-again", items: [item(1), item(2), item(3)], bestId: 1, reason: "exact_duplicate", confidence: "high" }];
    await analyzed();
    expect(shell().duplicateKeepers).toEqual({ "g1-again": 2 });
    expect(shell().dupesAnalyzed).toBe(true);
  });

  it("starts every other group on its suggestion", async () => {
    await analyzed();
    expect(shell().duplicateKeepers).toEqual({ g1: 1 });
  });
});

describe("loading the groups for a view", () => {
  it("waits for the analysis on its way for the same library instead of asking again", async () => {
    let answer: (value: DuplicateGroup[]) => void = () => undefined;
    host.on("get_duplicate_groups", () => new Promise<DuplicateGroup[]>((done) => (answer = done)));
    const started = analyzeDuplicates();
    const joined = loadDuplicateGroups();
    expect(host.callsOf("get_duplicate_groups")).toHaveLength(1);
    answer(groups);
    await Promise.all([started, joined]);
    expect(useAppStore.getState().duplicates.map((g) => g.id)).toEqual(["g1"]);
  });

  it.each([
    ["the library changed meanwhile", () => bumpLibraryVersion()],
    ["the threshold changed meanwhile", () => useAppStore.getState().setDupThreshold(4)],
  ])("asks again when %s", async (_name, change) => {
    const answers: ((value: DuplicateGroup[]) => void)[] = [];
    host.on("get_duplicate_groups", () => new Promise<DuplicateGroup[]>((done) => answers.push(done)));
    const first = analyzeDuplicates();
    change();
    const second = loadDuplicateGroups();
    expect(host.callsOf("get_duplicate_groups")).toHaveLength(2);
    for (const answer of answers) answer(groups);
    await Promise.all([first, second]);
  });

  it("asks again once the analysis it could have waited for has ended", async () => {
    await analyzeDuplicates();
    await loadDuplicateGroups();
    expect(host.callsOf("get_duplicate_groups")).toHaveLength(2);
  });
});

describe("archiveGroupExtras", () => {
  it("moves the items other than the chosen keeper after asking, then analyses again", async () => {
    await analyzed();
    setDuplicateKeeper("g1", 2);
    expect(await archiveGroupExtras(useAppStore.getState().duplicates[0])).toBe(2);
    expect(host.questions).toEqual([
      "Move 2 files to Sorvi_Archive (under app data)? The library index will update.",
    ]);
    expect(host.callsOf("archive_media_paths")).toEqual([{ paths: ["/lib/p1.jpg", "/lib/p3.jpg"], archiveParent: null }]);
    expect(host.callsOf("get_duplicate_groups")).toHaveLength(2);
    expect(host.callsOf("list_operation_manifests")).toHaveLength(1);
  });

  it("never moves a favourite, and names the favourites it leaves", async () => {
    groups[0].items[1] = item(2, { isProtected: true });
    await analyzed();
    expect(await archiveGroupExtras(groups[0])).toBe(1);
    expect(host.questions[0]).toBe(
      "Move 1 file to Sorvi_Archive (under app data)? The library index will update. 1 favorite stays in place: p2.jpg.",
    );
    expect(host.callsOf("archive_media_paths")).toEqual([{ paths: ["/lib/p3.jpg"], archiveParent: null }]);
  });

  it("moves nothing when only favourites are left, and says why", async () => {
    groups[0].items = [item(1), item(2, { isProtected: true })];
    await analyzed();
    expect(await archiveGroupExtras(groups[0])).toBe(0);
    expect(host.questions).toEqual([]);
    expect(host.messages).toEqual(["Nothing to move: the other items of this group are favorites and stay in place (p2.jpg)."]);
    expect(host.callsOf("archive_media_paths")).toEqual([]);
  });

  it("moves nothing when the question is declined, and shows a failure's text", async () => {
    await analyzed();
    host.confirmAnswer = false;
    expect(await archiveGroupExtras(groups[0])).toBe(0);
    expect(host.callsOf("archive_media_paths")).toEqual([]);
    host.confirmAnswer = true;
    host.on("archive_media_paths", () => {
      throw "copy /lib/p2.jpg -> /data/x: No space left on device (os error 28)";
    });
    expect(await archiveGroupExtras(groups[0])).toBe(0);
    expect(host.messages).toEqual(["copy /lib/p2.jpg -> /data/x: No space left on device (os error 28)"]);
    expect(shell().loading).toBe(false);
  });
});

describe("saveKeepers", () => {
  beforeEach(analyzed);

  it("asks for a destination first", async () => {
    await saveKeepers(groups);
    expect(shell().dupFeedback).toEqual({ kind: "err", text: "Pick a destination folder before saving reviewed keepers." });
  });

  it("needs a keeper to save", async () => {
    patchShell({ keeperDestination: "/keep" });
    await saveKeepers([{ id: "empty", items: [], bestId: null, reason: "burst", confidence: "high" }]);
    expect(shell().dupFeedback).toEqual({ kind: "err", text: "Choose at least one keeper before saving." });
  });

  // A Linux folder's name may end in a blank or hold a backslash: the keepers go into
  // that folder, not a tidied neighbour.
  it("copies each keeper into the folder as picked, with the shared collision rule", async () => {
    host.answer({ pick_folder: "/home/u/Back\\up " });
    await pickKeeperDestination();
    patchShell({ collisionStrategy: "skip" });
    await saveKeepers(groups);
    expect(host.callsOf("apply_sort_plan_cmd")).toEqual([
      {
        req: { entries: [{ fromPath: "/lib/p1.jpg", toPath: "/home/u/Back\\up /p1.jpg", action: "copy" }], dryRun: false, collision: "skip" },
        xmpSidecars: false,
      },
    ]);
    expect(shell().dupFeedback).toEqual({ kind: "ok", text: "Saved 1 reviewed keeper to /home/u/Back\\up ." });
  });

  it("shows the core's text when copying fails", async () => {
    patchShell({ keeperDestination: "/keep" });
    host.on("apply_sort_plan_cmd", () => {
      throw "mkdir /keep: Permission denied (os error 13)";
    });
    await saveKeepers(groups);
    expect(shell().dupFeedback).toEqual({ kind: "err", text: "mkdir /keep: Permission denied (os error 13)" });
    expect(shell().loading).toBe(false);
  });
});
