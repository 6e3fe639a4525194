import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement } from "react";
import { beforeEach, describe, expect, it } from "vitest";
import { switchLanguage } from "@/lib/i18n/i18n";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { ShellDialogs } from "./shell-dialogs";

let host: FakeHost;

beforeEach(() => {
  host = freshState();
});

const box = (id: number, message: string, question = false) => ({ id, kind: question ? "warning" : "error", title: "Sorvi", message, question });

// Under `sorvi serve` the shell's boxes went to standard error: a failed "Build
// moments" showed nothing in the browser, and questions took a preset answer.
describe("the shell's boxes in the page", () => {
  it("show a failure until dismissed, then the next box, and answer each once", async () => {
    render(createElement(ShellDialogs));
    act(() => {
      host.emit("shell-dialog", box(1, "Build moments failed: the scene model is missing"));
      host.emit("shell-dialog", box(2, "Remove the folder?", true));
      host.emit("shell-dialog", box(1, "Build moments failed: the scene model is missing")); // sent again to a page that listened anew
    });
    const failure = screen.getByRole("alertdialog", { name: "Sorvi" });
    expect(failure.textContent).toContain("Build moments failed: the scene model is missing");
    expect(document.activeElement?.textContent).toBe("OK");
    await userEvent.click(screen.getByRole("button", { name: "OK" }));

    expect(screen.getByRole("alertdialog").textContent).toContain("Remove the folder?");
    // The safe answer has the focus.
    expect(document.activeElement?.textContent).toBe("No");
    await userEvent.click(screen.getByRole("button", { name: "Yes" }));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(host.dialogAnswers).toEqual([
      { id: 1, answer: true },
      { id: 2, answer: true },
    ]);
  });

  it("answer No on Escape, and close a box another page answered", async () => {
    render(createElement(ShellDialogs));
    act(() => host.emit("shell-dialog", box(7, "Archive 12 files?", true)));
    await userEvent.keyboard("{Escape}");
    expect(host.dialogAnswers).toEqual([{ id: 7, answer: false }]);

    act(() => host.emit("shell-dialog", box(8, "Delete this preset?", true)));
    expect(screen.getByRole("alertdialog")).toBeTruthy();
    act(() => host.emit("shell-dialog-closed", { id: 8 }));
    expect(screen.queryByRole("alertdialog")).toBeNull();
    expect(host.dialogAnswers).toHaveLength(1);
  });

  it("word the buttons in the interface language", () => {
    switchLanguage("de");
    render(createElement(ShellDialogs));
    act(() => host.emit("shell-dialog", box(3, "Ordner entfernen?", true)));
    expect(screen.getByRole("button", { name: "Ja" })).toBeTruthy();
    expect(screen.getByRole("button", { name: "Nein" })).toBeTruthy();
  });
});
