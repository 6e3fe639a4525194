import { act, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { useAppStore } from "@/store/app-store";
import { makeItem, makeProgress } from "@/testing/data";
import { freshState } from "@/testing/fresh-state";
import type { Priorities } from "../priorities";
import { OnboardingOverlay } from "./onboarding-overlay";

const kPriorities: Priorities = {
  localPhotoScanning: true,
  faceGroupingEnabled: true,
  placeNamesOnlineLookup: false,
  sceneAnalysisEnabled: true,
};

beforeEach(() => {
  freshState();
});

function showGuide(overrides: Partial<Parameters<typeof OnboardingOverlay>[0]> = {}) {
  const props = {
    onAddFolder: vi.fn(async () => true),
    onFinish: vi.fn(async () => undefined),
    onLanguageChange: vi.fn(async () => undefined),
    onSavePriorities: vi.fn(async () => true),
    initialPriorities: kPriorities,
    previewItems: [],
    finishedScan: null,
    ...overrides,
  };
  render(createElement(OnboardingOverlay, props));
  return props;
}

const click = (name: string) => userEvent.click(screen.getByRole("button", { name }));
const heading = () => screen.getByRole("heading", { level: 2 }).textContent;

describe("the first-run guide", () => {
  it("walks from welcome to the folder step and back", async () => {
    showGuide();
    expect(heading()).toBe("Welcome to Sorvi");
    expect(screen.getByLabelText("Step 1 of 5").getAttribute("aria-current")).toBe("step");
    await click("Continue");
    expect(heading()).toBe("Choose your language");
    await click("Continue");
    expect(heading()).toBe("Add your first folder");
    await click("Back");
    expect(heading()).toBe("Choose your language");
  });

  it("saves a language chosen on its step", async () => {
    const props = showGuide();
    await click("Continue");
    await userEvent.selectOptions(screen.getByLabelText("Language"), "ar");
    expect(props.onLanguageChange).toHaveBeenCalledWith("ar");
  });

  it("stays on the folder step when no folder was added, with the button usable again", async () => {
    const props = showGuide({ onAddFolder: vi.fn(async () => false) });
    await click("Continue");
    await click("Continue");
    await click("Choose folder");
    expect(props.onAddFolder).toHaveBeenCalledTimes(1);
    expect(heading()).toBe("Add your first folder");
    expect((screen.getByRole("button", { name: "Choose folder" }) as HTMLButtonElement).disabled).toBe(false);
  });

  it("saves the priorities as toggled, each on its own", async () => {
    const props = showGuide();
    await click("Continue");
    await click("Continue");
    await click("Choose folder");
    expect(heading()).toBe("What should we focus on first?");
    await userEvent.click(screen.getByRole("button", { name: /Deep indexing/ }));
    await userEvent.click(screen.getByRole("button", { name: /Places from locations/ }));
    await click("Continue");
    expect(props.onSavePriorities).toHaveBeenCalledWith({
      localPhotoScanning: false,
      faceGroupingEnabled: true,
      placeNamesOnlineLookup: true,
      sceneAnalysisEnabled: true,
    });
    expect(heading()).toBe("Indexing your library");
  });

  it("stays on the priorities when they could not be saved", async () => {
    showGuide({ onSavePriorities: vi.fn(async () => false) });
    await click("Continue");
    await click("Continue");
    await click("Choose folder");
    await click("Continue");
    expect(heading()).toBe("What should we focus on first?");
  });

  it("shows the first scan's progress, then the idle hint, and finishes", async () => {
    useAppStore.getState().setScan(makeProgress({ done: 0, total: 0 }));
    const props = showGuide({ previewItems: [makeItem(1, { thumbnailPath: "/t/1.jpg" }), makeItem(2)] });
    for (const name of ["Continue", "Continue", "Choose folder", "Continue"]) await click(name);
    // The last step opens once the saved priorities answer, outside the click, and
    // follows the scan from its first effects on: both may land after the click
    // returns on a busy machine.
    expect(await screen.findByText("Starting…")).toBeTruthy();
    act(() => useAppStore.getState().setScan(makeProgress({ done: 3, total: 4 })));
    expect(await screen.findByText("3 / 4 items")).toBeTruthy();
    expect(screen.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("75");
    act(() => useAppStore.getState().setScan(null));
    expect(screen.getByText("When scanning finishes, new photos will appear in Library.")).toBeTruthy();
    expect(screen.getByRole("img", { name: "img_1.jpg" })).toBeTruthy();
    // A file without a thumbnail (not read yet, or unreadable) is no preview.
    expect(within(screen.getByRole("list", { name: "Indexing your library" })).getAllByRole("listitem")).toHaveLength(1);
    await click("Browse Sorvi while this runs");
    expect(props.onFinish).toHaveBeenCalledTimes(1);
  });

  // "4,103 items are in your library now" while the library held 4,107: the 4 files
  // that could not be read are items too.
  it("counts the files that could not be read among the library's items, and says so", async () => {
    showGuide({ finishedScan: { sessionId: "s", discovered: 4107, indexedOk: 4103, indexedFailed: 4 } });
    for (const name of ["Continue", "Continue", "Choose folder", "Continue"]) await click(name);
    expect(screen.getByText("4,107 items are in your library now.")).toBeTruthy();
    expect(screen.getByText("4 of them could not be read and have no preview.")).toBeTruthy();
  });
});
