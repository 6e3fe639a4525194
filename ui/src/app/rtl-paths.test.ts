import { render, screen } from "@testing-library/react";
import { createElement, type ReactElement } from "react";
import { beforeEach, describe, expect, it } from "vitest";
import { CapsuleStrip } from "@/components/memory-capsule/capsule-strip";
import { PlanTree } from "@/features/export/components/export-preview";
import { FoldersFooter, FoldersView, type GridHandlers } from "@/features/library/components/library-views";
import { Comparator } from "@/features/viewer/components/comparator";
import { switchLanguage } from "@/lib/i18n/i18n";
import { useAppStore } from "@/store/app-store";
import { makeItem, makeProgress } from "@/testing/data";
import { freshState } from "@/testing/fresh-state";
import { errorText } from "@/lib/error-text";
import { CoreFailure } from "@/platform/core-failure";
import { JobBanner } from "./job-banner";
import { removeFolder } from "./scan-actions";

// In an Arabic interface a path shown as plain text was reordered by the bidirectional
// algorithm: its slashes, brackets and extension moved to where the path has none.
beforeEach(() => {
  freshState();
  switchLanguage("ar");
});

interface Sample {
  folder: string;
  file: string;
}

const kSamples: [string, Sample][] = [
  ["a Linux path", { folder: "/home/ana/Photos/2019", file: "IMG_0001.JPG" }],
  ["a Windows path", { folder: "C:\\Users\\ana\\Pictures", file: "Trip (2).jpg" }],
  ["names in Arabic letters", { folder: "/home/ana/صور/رحلة 2019", file: "عيد (1).jpg" }],
];

const noop = () => undefined;

// Each place renders a sample and says which of its texts it shows.
const kPlaces: [string, (sample: Sample) => [ReactElement, string]][] = [
  ["the library's folder list", ({ folder }) => [createElement(FoldersFooter, { roots: [folder] }), folder]],
  [
    "an open folder's heading",
    ({ folder }) => [createElement(FoldersView, { folders: null, source: null, openFolder: folder, onOpenFolder: noop, onOpenItem: noop, grid: {} as GridHandlers }), folder],
  ],
  [
    "the scan's progress",
    ({ folder, file }) => {
      useAppStore.setState({ scan: makeProgress({ currentPath: `${folder}/${file}` }) });
      return [createElement(JobBanner), `${folder}/${file}`];
    },
  ],
  [
    "the comparator",
    ({ file }) => [
      createElement(Comparator, { left: makeItem(1, { fileName: file }), right: makeItem(2), suggestedKeeperId: 1, initialKeeperId: 1, onApplyKeeper: noop, onClose: noop, showTechnicalMetrics: false }),
      file,
    ],
  ],
  ["an export's preview", ({ file }) => [createElement(PlanTree, { plan: [{ fromPath: "/in/a.jpg", toPath: `/out/${file}`, action: "copy" }], destination: "/out" }), file]],
  ["a memory's strip", ({ file }) => [createElement(CapsuleStrip, { items: [makeItem(1, { fileName: file })], index: 0, onPick: noop, reducedMotion: true, label: "strip" }), file]],
];

describe.each(kSamples)("%s in a right-to-left interface", (_sample, sample) => {
  it.each(kPlaces)("reads left to right in %s", (_place, show) => {
    const [element, shown] = show(sample);
    render(element);
    expect(document.documentElement.dir).toBe("rtl");
    for (const text of screen.getAllByText(shown)) expect(text.closest('[dir="ltr"]')).not.toBeNull();
  });
});

// Sentences that carry a path as plain text (a native question, a failure's line) have
// no element to isolate it: the path, or the core's English text around it, is set
// between the left-to-right isolate and its closing mark instead.
const isolated = (text: string) => `\u2066${text}\u2069`;

describe("a path inside a sentence in a right-to-left interface", () => {
  const path = "/home/ana/صور/رحلة 2019";

  it("is isolated in the question before a folder is removed", async () => {
    const host = freshState();
    switchLanguage("ar");
    host.confirmAnswer = false;
    await removeFolder(path, false);
    expect(host.questions).toHaveLength(1);
    expect(host.questions[0]).toContain(isolated(path));
  });

  it.each([
    ["the core's text", `read thumbnail: ${path}/عيد (1).jpg: permission denied`],
    ["a thrown error's message", `cannot open ${path}`],
  ])("sets %s left to right, and leaves an English interface's line as it is", (_name, text) => {
    expect(errorText(text)).toBe(isolated(text));
    expect(errorText(new Error(text))).toBe(isolated(text));
    switchLanguage("en");
    expect(errorText(text)).toBe(text);
  });

  it("leaves a refusal the core names by its code in the interface's direction", () => {
    expect(errorText(new CoreFailure("The library is empty.", "library_empty"))).not.toContain("\u2066");
  });
});

describe("the enrichment's progress in a right-to-left interface", () => {
  it.each([
    ["a file's path, set left to right", { currentPath: "/home/ana/صور/عيد.jpg", code: null }, "/home/ana/صور/عيد.jpg", true],
    ["a status in Arabic, set as the line around it", { currentPath: "", code: "face_models_ready" }, "نماذج الوجوه جاهزة.", false],
  ])("shows %s", (_name, progress, shown, leftToRight) => {
    useAppStore.setState({ enrichment: makeProgress({ done: 3, total: 10, ...progress }) });
    render(createElement(JobBanner));
    expect(screen.getByText(shown).closest('[dir="ltr"]') !== null).toBe(leftToRight);
  });

  it("isolates the path a starting scan names in its text", () => {
    useAppStore.setState({ scan: makeProgress({ total: 0, done: 0, currentPath: "/home/ana/صور" }) });
    render(createElement(JobBanner));
    expect(screen.getByRole("status").textContent).toContain(isolated("/home/ana/صور"));
  });
});
