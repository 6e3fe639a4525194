import { act, render, screen } from "@testing-library/react";
import { createElement } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { switchLanguage } from "@/lib/i18n/i18n";
import { FeedbackLine, type Feedback } from "./status-line";

afterEach(() => {
  switchLanguage("en");
});

// After a change of language the export screen kept its last message in the old one.
describe("a screen's last message", () => {
  it.each<[string, Feedback, string, string]>([
    [
      "one of the interface's own follows the language",
      { kind: "err", text: "Build a plan first.", key: "sortFeedback.buildFirst" },
      "Build a plan first.",
      "Créez d’abord un plan.",
    ],
    [
      "its values go with it",
      { kind: "ok", text: "Saved preset “Anna”.", key: "exportScreen.presetSaved", values: { name: "Anna" } },
      "Saved preset “Anna”.",
      "Anna",
    ],
    [
      "the core's own text stays as it came",
      { kind: "err", text: "copy /a.jpg -> /out: Read-only file system (os error 30)" },
      "copy /a.jpg -> /out: Read-only file system (os error 30)",
      "copy /a.jpg -> /out: Read-only file system (os error 30)",
    ],
  ])("%s", (_name, feedback, english, french) => {
    render(createElement(FeedbackLine, { feedback }));
    expect(screen.getByRole("status").textContent).toBe(english);
    act(() => {
      switchLanguage("fr");
    });
    expect(screen.getByRole("status").textContent).toContain(french);
    if (feedback.key) expect(screen.getByRole("status").textContent).not.toBe(english);
  });
});
