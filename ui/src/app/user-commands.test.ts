import { waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { PagedMedia } from "@/lib/paged-media";
import { useAppStore } from "@/store/app-store";
import { makeItem, makeSettings } from "@/testing/data";
import { freshState } from "@/testing/fresh-state";
import type { MediaItem } from "@/types/records";
import { useGridLists } from "./media-list";
import { patchShell, shell } from "./shell-store";
import { runUserCommand } from "./user-commands";

const app = () => useAppStore.getState();

function press(key: string, target: HTMLElement = document.body, modifiers: KeyboardEventInit = {}) {
  const event = new KeyboardEvent("keydown", { key, bubbles: true, cancelable: true, ...modifiers });
  Object.defineProperty(event, "target", { value: target });
  const handled = runUserCommand(event);
  return { handled, prevented: event.defaultPrevented };
}

function element(tag: string, attributes: Record<string, string> = {}): HTMLElement {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value);
  if (attributes.contenteditable === "true") Object.defineProperty(node, "isContentEditable", { value: true });
  return node;
}

describe("help shortcut", () => {
  beforeEach(() => {
    freshState();
  });

  it("toggles the help overlay with ? and suppresses the key", () => {
    expect(press("?")).toEqual({ handled: true, prevented: true });
    expect(shell().helpOpen).toBe(true);
    press("?");
    expect(shell().helpOpen).toBe(false);
  });

  it.each([
    ["a text input", "input", { type: "text" }],
    ["a search field", "input", { type: "search" }],
    ["an input without a type", "input", {}],
    ["a text area", "textarea", {}],
    ["an editable element", "div", { contenteditable: "true" }],
  ])("leaves ? typed into %s to the field", (_name, tag, attributes) => {
    expect(press("?", element(tag, attributes))).toEqual({ handled: false, prevented: false });
    expect(shell().helpOpen).toBe(false);
  });

  it.each([{ ctrlKey: true }, { metaKey: true }])("ignores ? with %j", (modifiers) => {
    expect(press("?", document.body, modifiers).handled).toBe(false);
  });

  it("still answers ? on a check box", () => {
    expect(press("?", element("input", { type: "checkbox" })).handled).toBe(true);
  });
});

// The library's list of these items (one month), paged two items at a time.
function browse(items: MediaItem[]): PagedMedia {
  const source = new PagedMedia(items.length ? [{ key: "2024-05", count: items.length }] : [], async (_month, offset, limit) => items.slice(offset, offset + limit), { pageSize: 2 });
  useGridLists.setState({ library: { key: "library", folder: null, source, total: items.length, videos: 0 } });
  return source;
}

describe("library arrows", () => {
  const items = [makeItem(1), makeItem(2), makeItem(3)];
  let source: PagedMedia;
  beforeEach(async () => {
    freshState();
    app().setTab("library");
    source = browse(items);
    await source.load(0);
    await source.load(2);
  });

  it.each([
    ["right with nothing selected picks the second", "ArrowRight", null, 2],
    ["right moves on", "ArrowRight", items[0], 2],
    ["right stops at the last", "ArrowRight", items[2], 3],
    ["right from an item not in the list picks the first", "ArrowRight", makeItem(9), 1],
    ["left with nothing selected picks the first", "ArrowLeft", null, 1],
    ["left moves back", "ArrowLeft", items[2], 2],
    ["left stops at the first", "ArrowLeft", items[0], 1],
  ])("%s", async (_name, key, selected, wantId) => {
    app().setSelected(selected);
    expect(press(key).prevented).toBe(true);
    await waitFor(() => expect(app().selected?.id).toBe(wantId));
  });

  it("right with a single item picks it", async () => {
    await browse([items[0]]).load(0);
    press("ArrowRight");
    await waitFor(() => expect(app().selected?.id).toBe(1));
  });

  // The arrows stopped at the end of the 1,200 items the page had loaded.
  it("steps onto an item the list has not loaded yet", async () => {
    source = browse(items);
    await source.load(0);
    app().setSelected(items[1]);
    press("ArrowRight");
    await waitFor(() => expect(app().selected?.id).toBe(3));
  });

  it("opens the viewer on the selected item with Enter and closes it with Escape", () => {
    app().setSelected(items[1]);
    press("Enter");
    expect(shell().lightbox).toEqual({ source, index: 1 });
    press("Escape");
    expect(shell().lightbox).toBeNull();
  });

  it.each([
    ["on another tab", () => app().setTab("home")],
    ["with help open", () => patchShell({ helpOpen: true })],
    ["under the onboarding", () => {
      app().setSettings(makeSettings());
      app().setOnboardingOpen(true);
    }],
    ["with an empty list", () => browse([])],
  ])("leaves the arrows alone %s", (_name, arrange) => {
    arrange();
    expect(press("ArrowRight").handled).toBe(false);
  });

  it("leaves arrows typed in a text field alone", () => {
    expect(press("ArrowRight", element("input")).handled).toBe(false);
    expect(app().selected).toBeNull();
  });
});

describe("viewer arrows", () => {
  const items = [makeItem(1), makeItem(2), makeItem(3)];

  beforeEach(() => {
    freshState();
    app().setTab("library");
    app().setItems(items);
    app().setSelected(items[0]);
  });

  it.each([
    ["right steps forward", { index: 1 }, "ArrowRight", 2],
    ["right stops at the last", { index: 2 }, "ArrowRight", 2],
    ["left steps back", { index: 1 }, "ArrowLeft", 0],
    ["left stops at the first", { index: 0 }, "ArrowLeft", 0],
  ])("%s and leaves the library selection alone", (_name, { index }, key, want) => {
    patchShell({ lightbox: { items, index } });
    expect(press(key).handled).toBe(true);
    expect(shell().lightbox?.index).toBe(want);
    expect(app().selected?.id).toBe(items[0].id);
  });

  it("leaves arrows typed in the viewer's text fields alone", () => {
    patchShell({ lightbox: { items, index: 1 } });
    expect(press("ArrowRight", element("input")).handled).toBe(false);
    expect(shell().lightbox?.index).toBe(1);
  });
});
