import { beforeEach, describe, expect, it } from "vitest";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { loadPeople, loadTrombinoscope, showPeople } from "./people-actions";
import { shell } from "./shell-store";

let host: FakeHost;
beforeEach(() => {
  host = freshState();
});

describe("loadTrombinoscope", () => {
  // The people screen showed its face counts only once every unnamed face was grouped:
  // seconds at a million items, for figures the core has in a tenth of that.
  it("shows the face counts before the faces are grouped", async () => {
    let group: (rows: unknown[]) => void = () => {};
    host.answer({ people_figures_cmd: { faceCount: 9, unnamedFaceCount: 4, photosWithFaces: 7 } });
    host.on("face_list_trombinoscope", () => new Promise((done) => (group = done)));
    const loading = loadTrombinoscope();
    await expect.poll(() => shell().peopleFigures).toEqual({ faceCount: 9, unnamedFaceCount: 4, photosWithFaces: 7 });
    expect(shell().trombiLoading).toBe(true);
    group([]);
    await loading;
    expect(shell()).toMatchObject({ trombiLoading: false, trombiRows: [] });
  });

  // At a million items grouping the faces found since the last visit took seconds, and
  // the wall stayed empty meanwhile, though the core kept the groups of every other face.
  const tile = (representativeFaceId: number) => ({ rowKind: "unnamed_cluster", representativeFaceId });
  it.each([
    { name: "no face left out", kept: { rows: [tile(1)], complete: true }, shownFirst: [tile(1)], overviewAsked: false },
    { name: "faces left out", kept: { rows: [tile(1)], complete: false }, shownFirst: [tile(1)], overviewAsked: true },
    { name: "no groups kept", kept: null, shownFirst: [], overviewAsked: true },
    { name: "a core without them", kept: "Command face_list_trombinoscope_kept not found", shownFirst: [], overviewAsked: true },
  ])("shows the wall the kept groups show first: $name", async ({ kept, shownFirst, overviewAsked }) => {
    let group: (rows: unknown[]) => void = () => {};
    host.answer({ people_figures_cmd: { faceCount: 2, unnamedFaceCount: 2, photosWithFaces: 2 } });
    host.on("face_list_trombinoscope_kept", () => (typeof kept === "string" ? Promise.reject(kept) : kept));
    host.on("face_list_trombinoscope", () => new Promise((done) => (group = done)));
    const loading = loadTrombinoscope();
    await expect.poll(() => shell().trombiRows).toEqual(shownFirst);
    if (overviewAsked) {
      await expect.poll(() => host.callsOf("face_list_trombinoscope")).toHaveLength(1);
      expect(shell().trombiLoading).toBe(true);
      group([tile(1), tile(2)]);
    }
    await loading;
    expect(host.callsOf("face_list_trombinoscope")).toHaveLength(overviewAsked ? 1 : 0);
    expect(shell()).toMatchObject({ trombiLoading: false, trombiRows: overviewAsked ? [tile(1), tile(2)] : [tile(1)] });
  });

  it("shows the last load's wall when an earlier one answers after it", async () => {
    const overviews: Array<(rows: unknown[]) => void> = [];
    host.answer({ people_figures_cmd: { faceCount: 1, unnamedFaceCount: 1, photosWithFaces: 1 }, face_list_trombinoscope_kept: null });
    host.on("face_list_trombinoscope", () => new Promise((done) => overviews.push(done)));
    const earlier = loadTrombinoscope();
    const later = loadTrombinoscope();
    await expect.poll(() => overviews.length).toBe(2);
    overviews[1]([tile(2)]);
    await later;
    overviews[0]([tile(1)]);
    await earlier;
    expect(shell()).toMatchObject({ trombiLoading: false, trombiRows: [tile(2)] });
  });

  it("keeps the last counts when they cannot be had", async () => {
    host.answer({ people_figures_cmd: { faceCount: 2, unnamedFaceCount: 1, photosWithFaces: 2 }, face_list_trombinoscope: [] });
    await loadTrombinoscope();
    host.on("people_figures_cmd", () => Promise.reject("busy"));
    await loadTrombinoscope();
    expect(shell().peopleFigures).toEqual({ faceCount: 2, unnamedFaceCount: 1, photosWithFaces: 2 });
  });
});

describe("the people list", () => {
  const person = (id: number, displayName: string) => ({ id, displayName, faceCount: 1 });

  // At start the shell and the screen the user opened each asked for the list: one more
  // request holding a connection to the core while the screen waited for its own reads.
  it("is asked for once when a screen opens while it is on its way, and afresh after", async () => {
    let answer: (people: unknown[]) => void = () => {};
    host.on("face_list_people", () => new Promise((done) => (answer = done)));
    const first = loadPeople();
    const opened = showPeople();
    expect(host.callsOf("face_list_people")).toHaveLength(1);
    answer([person(1, "Ana")]);
    await Promise.all([first, opened]);
    expect(shell().people).toEqual([person(1, "Ana")]);
    host.answer({ face_list_people: [] });
    await showPeople();
    expect(host.callsOf("face_list_people")).toHaveLength(2);
    expect(shell().people).toEqual([]);
  });

  it("shows the list read after a change even when an older answer comes later", async () => {
    const answers: Array<(people: unknown[]) => void> = [];
    host.on("face_list_people", () => new Promise((done) => answers.push(done)));
    const before = loadPeople();
    const after = loadPeople();
    answers[1]([person(2, "Ben")]);
    await after;
    answers[0]([person(1, "Ana")]);
    await before;
    expect(shell().people).toEqual([person(2, "Ben")]);
  });
});
