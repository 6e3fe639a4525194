import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { activityEntries } from "@/lib/activity-entries";
import { switchLanguage, t } from "@/lib/i18n/i18n";
import { freshState } from "@/testing/fresh-state";
import type { OperationManifestSummary } from "@/types/records";
import { ActivityScreen } from "./activity-screen";

beforeEach(() => {
  freshState();
});

const iso = (minutesAgo: number) => new Date(Date.now() - minutesAgo * 60_000).toISOString().slice(0, 19).replace("T", " ");

function showActivity(manifests: OperationManifestSummary[], loading = false) {
  const onUndo = vi.fn();
  render(createElement(ActivityScreen, { manifests, entries: activityEntries(manifests, new Date(), t), loading, onUndo, onRefresh: vi.fn() }));
  return onUndo;
}

describe("the activity screen", () => {
  it("shows nothing to undo and an empty ring without records", () => {
    showActivity([]);
    expect(screen.getByRole("button", { name: "Undo last action" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByText("No activity matches this filter.")).toBeTruthy();
    expect(screen.getByRole("group", { name: "Actions today" }).textContent).toContain("No activity yet");
    expect(screen.getByTestId("highlights-ring").textContent).toContain("0");
  });

  it("undoes the newest record from the header and a chosen one by its id", async () => {
    const onUndo = showActivity([
      { id: "new", createdAt: iso(1), action: "copy", fileCount: 3, movedAsideCount: 0, canUndo: true, undone: false, partlyUndone: false },
      { id: "old", createdAt: iso(30), action: "archive", fileCount: 2, movedAsideCount: 0, canUndo: false, undone: true, partlyUndone: false },
    ]);
    await userEvent.click(screen.getByRole("button", { name: "Undo last action" }));
    expect(onUndo).toHaveBeenLastCalledWith(null);
    const detail = screen.getByTestId("activity-detail");
    expect(within(detail).getByText("Export completed")).toBeTruthy();
    await userEvent.click(within(detail).getByRole("button", { name: "Undo action" }));
    expect(onUndo).toHaveBeenLastCalledWith("new");
    // The undone clean-up is shown as undone and its files leave the totals.
    await userEvent.click(screen.getByRole("button", { name: /Cleanup undone/ }));
    expect(within(screen.getByTestId("activity-detail")).getByRole("button", { name: "Undo action" }).hasAttribute("disabled")).toBe(true);
    expect(screen.getByTestId("safety-body").textContent).toBe("Original files touched by Sorvi: 0 deleted, 0 modified. 0 moved to archive, 0 moved to other folders, 3 copied.");
    expect(screen.getByRole("group", { name: "Files moved aside" }).textContent).toContain("Archive runs undone");
  });

  // An export with Overwrite was shown as "Cleanup archived · 6 files moved to archive",
  // and the safety center counted its six files as moved to archive.
  it("shows an export that moved files aside as that export, its copies and moved files apart", () => {
    showActivity([{ id: "e", createdAt: iso(2), action: "copy", fileCount: 3, movedAsideCount: 3, canUndo: true, undone: false, partlyUndone: false }]);
    const entry = screen.getByRole("button", { name: /Export completed/ });
    expect(entry.textContent).toContain("3 files copied · originals unchanged · 3 files in the way moved to archive");
    expect(screen.getByTestId("safety-body").textContent).toBe("Original files touched by Sorvi: 0 deleted, 0 modified. 3 moved to archive, 0 moved to other folders, 3 copied.");
    const detail = screen.getByTestId("activity-detail").textContent ?? "";
    expect(detail).toContain("Files3");
    expect(detail).toContain("Moved aside3");
    expect(screen.getByRole("group", { name: "Files moved aside" }).textContent).toContain("Cleanup archive");
  });

  // A sort plan applied as a move was shown as "Cleanup archived · 4 files moved to
  // archive", and the safety center counted its files as moved to archive.
  it("shows a move into folders as a move, counted apart from the archive", () => {
    showActivity([
      { id: "m", createdAt: iso(2), action: "move", fileCount: 4, movedAsideCount: 1, canUndo: true, undone: false, partlyUndone: false },
      { id: "a", createdAt: iso(40), action: "archive", fileCount: 2, movedAsideCount: 0, canUndo: false, undone: false, partlyUndone: false },
    ]);
    const move = screen.getByRole("button", { name: /Files moved/ });
    expect(move.textContent).toContain("4 files moved to new folders · nothing deleted · 1 file in the way moved to archive");
    expect(move.textContent).not.toContain("Cleanup");
    expect(within(screen.getByTestId("activity-detail")).getByText("Move")).toBeTruthy();
    expect(screen.getByTestId("safety-body").textContent).toBe("Original files touched by Sorvi: 0 deleted, 0 modified. 3 moved to archive, 4 moved to other folders, 0 copied.");
    expect(screen.getByRole("group", { name: "Files moved aside" }).textContent).toContain("3");
  });

  it("tells an undo whose files came back before their catalogue entries apart", () => {
    showActivity([
      { id: "p", createdAt: iso(3), action: "archive", fileCount: 2, movedAsideCount: 0, canUndo: false, undone: true, partlyUndone: true },
      { id: "u", createdAt: iso(9), action: "archive", fileCount: 1, movedAsideCount: 0, canUndo: false, undone: true, partlyUndone: false },
    ]);
    const reports = screen.getByRole("region", { name: "Recent reports" });
    expect(within(reports).getByText("Partly undone")).toBeTruthy();
    expect(within(reports).getByText("Undone")).toBeTruthy();
  });

  it("filters the timeline by category", async () => {
    showActivity([{ id: "a", createdAt: iso(5), action: "copy", fileCount: 1, movedAsideCount: 0, canUndo: true, undone: false, partlyUndone: false }]);
    await userEvent.click(screen.getByRole("button", { name: "People" }));
    expect(screen.getByText("No activity matches this filter.")).toBeTruthy();
  });

  // Under German labels the detail gave its times in English ("Mon, Mar 10") and the
  // operation as the core's own word ("Copy").
  it("gives a record's times and operation in the interface's language", () => {
    switchLanguage("de");
    showActivity([
      { id: "a", createdAt: "2025-03-10 12:00:00", action: "copy", fileCount: 1, movedAsideCount: 0, canUndo: true, undone: false, partlyUndone: false },
      { id: "b", createdAt: "2025-03-09 12:00:00", action: "archive", fileCount: 1, movedAsideCount: 0, canUndo: false, undone: false, partlyUndone: false },
      { id: "c", createdAt: "2025-03-08 12:00:00", action: "rename", fileCount: 1, movedAsideCount: 0, canUndo: false, undone: false, partlyUndone: false },
    ]);
    const detail = screen.getByTestId("activity-detail").textContent ?? "";
    expect(detail.match(/10\. März/g)).toHaveLength(2);
    expect(detail).not.toMatch(/Mar 10/);
    expect(detail).toContain("VorgangKopieren");
    for (const line of ["Bericht: Kopieren", "Bericht: Archivieren", "Bericht: Rename"]) expect(screen.getByText(line)).toBeTruthy();
  });
});
