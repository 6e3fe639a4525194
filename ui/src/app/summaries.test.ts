import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement } from "react";
import { describe, expect, it } from "vitest";
import { t } from "@/lib/i18n/i18n";
import { freshState } from "@/testing/fresh-state";
import type { EnrichmentDone, ScanDone } from "@/types/records";
import { patchShell } from "./shell-store";
import { enrichmentSummaryText, scanSummaryText, Summaries } from "./summaries";

const clean: EnrichmentDone = { sessionId: "e1", ok: true, mediaTotal: 3, photosTotal: 3, facesRan: 3, clipRan: 3, placesRan: 1, matchedFaces: 0 };

describe("the enrichment summary", () => {
  it("reads as before when nothing failed", () => {
    expect(enrichmentSummaryText(clean, t)).toBe(
      "Enrich finished: 3 items. Faces indexed 3, scene tags 3, places 1, auto-matched faces 0.",
    );
  });

  // A worker that never started and look-ups that all failed once ended as a quiet
  // "faces 0 … places 0", as if the library had nothing to find.
  it.each([
    [
      "a worker that never started",
      { facesRan: 0, facesFailed: 3, facesFailure: "the face worker did not start: no Python" },
      "Faces could not be found in 3 items: the face worker did not start: no Python",
    ],
    [
      "one failed look-up",
      { placesRan: 0, placesFailed: 1, placesFailure: "Nominatim GET 1,2: HTTP status 500" },
      "The place look-up failed for 1 item: Nominatim GET 1,2: HTTP status 500",
    ],
  ])("says how many items failed and why: %s", (_name, problems, note) => {
    const text = enrichmentSummaryText({ ...clean, ...problems }, t);
    expect(text.startsWith("Enrich finished with problems: 3 items.")).toBe(true);
    expect(text.endsWith(` ${note}`)).toBe(true);
  });

  it("says when places were left alone because online look-ups are off", () => {
    expect(enrichmentSummaryText({ ...clean, placesOffline: 2 }, t)).toBe(
      "Enrich finished: 3 items. Faces indexed 3, scene tags 3, places 1, auto-matched faces 0. " +
        "2 items need an online place look-up, which is off in Settings.",
    );
  });

  it("gives the error of a run that could not start", () => {
    expect(enrichmentSummaryText({ sessionId: "e1", ok: false, error: "Could not download the face models: HTTP status 404" }, t)).toBe(
      "Enrich failed: Could not download the face models: HTTP status 404",
    );
  });
});

describe("the scan summary", () => {
  const done: ScanDone = { sessionId: "s", discovered: 4, indexedOk: 3, indexedFailed: 1 };
  // A library folder that was gone gave "0 discovered" and nothing about the folder.
  it.each([
    ["a scan of every folder", done, "Scan finished: 3 indexed, 1 could not be read. 4 media files discovered."],
    [
      "a folder that is gone",
      { ...done, discovered: 0, indexedOk: 0, indexedFailed: 0, missingRoots: ["/media/usb/Photos"] },
      "Scan finished: 0 indexed. 0 media files discovered. The library folder \u2066/media/usb/Photos\u2069 was not found; its items are kept.",
    ],
    // A drive away from its mount point kept its items but was not named.
    [
      "a drive that is away",
      { ...done, missingRoots: [], outOfReach: ["/mnt/card"] },
      "Scan finished: 3 indexed, 1 could not be read. 4 media files discovered. \u2066/mnt/card\u2069 could not be reached (a drive that is away, or a folder moved or deleted); its items are kept.",
    ],
  ])("names what happened: %s", (_name, summary, text) => {
    expect(scanSummaryText(summary, t)).toBe(text);
  });
});

// No screen listed which files could not be read, only how many.
describe("the files a scan could not read", () => {
  it("are listed on request, each readably named with the reader's reason", async () => {
    const host = freshState();
    host.answer({
      list_unreadable_files_cmd: {
        total: 3,
        files: [
          { id: 7, filePath: "/photos/caf\uefe9 2.jpg", reason: "decode image: Not a JPEG file" },
          { id: 9, filePath: "/photos/broken.png", reason: "open image: unsupported format" },
        ],
      },
    });
    act(() => patchShell({ scanSummary: { sessionId: "s", discovered: 5, indexedOk: 2, indexedFailed: 3 } }));
    render(createElement(Summaries));
    expect(screen.queryByRole("list")).toBeNull();
    await userEvent.click(screen.getByRole("button", { name: "Show which files" }));
    const list = await screen.findByRole("list", { name: "Files Sorvi could not read" });
    // A Latin-1 name shows as the letters it was written in.
    expect(list.textContent).toContain("/photos/café 2.jpg");
    expect(list.textContent).toContain("decode image: Not a JPEG file");
    expect(list.textContent).toContain("Not listed here: 1");
    expect(host.callsOf("list_unreadable_files_cmd")).toEqual([{ limit: 100 }]);
    await userEvent.click(screen.getByRole("button", { name: "Hide the list" }));
    expect(screen.queryByRole("list")).toBeNull();
  });

  it("are not offered when every file was read", () => {
    freshState();
    act(() => patchShell({ scanSummary: { sessionId: "s", discovered: 2, indexedOk: 2, indexedFailed: 0 } }));
    render(createElement(Summaries));
    expect(screen.queryByRole("button", { name: "Show which files" })).toBeNull();
  });
});
