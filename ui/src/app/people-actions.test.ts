import { beforeEach, describe, expect, it } from "vitest";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { loadTrombinoscope } from "./people-actions";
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

  it("keeps the last counts when they cannot be had", async () => {
    host.answer({ people_figures_cmd: { faceCount: 2, unnamedFaceCount: 1, photosWithFaces: 2 }, face_list_trombinoscope: [] });
    await loadTrombinoscope();
    host.on("people_figures_cmd", () => Promise.reject("busy"));
    await loadTrombinoscope();
    expect(shell().peopleFigures).toEqual({ faceCount: 2, unnamedFaceCount: 1, photosWithFaces: 2 });
  });
});
