import { render, screen } from "@testing-library/react";
import type { ReactElement } from "react";
import { beforeEach, describe, expect, it } from "vitest";
import { CapsuleStrip } from "@/components/memory-capsule/capsule-strip";
import { PlanTree } from "@/features/export/components/export-preview";
import { FoldersFooter, FoldersView, type GridHandlers } from "@/features/library/components/library-views";
import { Comparator } from "@/features/viewer/components/comparator";
import { switchLanguage } from "@/lib/i18n/i18n";
import { useAppStore } from "@/store/app-store";
import { makeItem, makeProgress } from "@/testing/data";
import { freshState } from "@/testing/fresh-state";
import { JobBanner } from "./job-banner";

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
  ["the library's folder list", ({ folder }) => [<FoldersFooter roots={[folder]} />, folder]],
  [
    "an open folder's heading",
    ({ folder }) => [<FoldersView folders={null} source={null} openFolder={folder} onOpenFolder={noop} onOpenItem={noop} grid={{} as GridHandlers} />, folder],
  ],
  [
    "the scan's progress",
    ({ folder, file }) => {
      useAppStore.setState({ scan: makeProgress({ currentPath: `${folder}/${file}` }) });
      return [<JobBanner />, `${folder}/${file}`];
    },
  ],
  [
    "the comparator",
    ({ file }) => [
      <Comparator left={makeItem(1, { fileName: file })} right={makeItem(2)} suggestedKeeperId={1} initialKeeperId={1} onApplyKeeper={noop} onClose={noop} showTechnicalMetrics={false} />,
      file,
    ],
  ],
  ["an export's preview", ({ file }) => [<PlanTree plan={[{ fromPath: "/in/a.jpg", toPath: `/out/${file}`, action: "copy" }]} destination="/out" />, file]],
  ["a memory's strip", ({ file }) => [<CapsuleStrip items={[makeItem(1, { fileName: file })]} index={0} onPick={noop} reducedMotion label="strip" />, file]],
];

describe.each(kSamples)("%s in a right-to-left interface", (_sample, sample) => {
  it.each(kPlaces)("reads left to right in %s", (_place, show) => {
    const [element, shown] = show(sample);
    render(element);
    expect(document.documentElement.dir).toBe("rtl");
    for (const text of screen.getAllByText(shown)) expect(text.closest('[dir="ltr"]')).not.toBeNull();
  });
});
