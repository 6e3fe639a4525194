import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeItem } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import type { MediaItem } from "@/types/records";
import { Lightbox, type LightboxProps } from "./lightbox";

let host: FakeHost;
let tags: [number, string][];

beforeEach(() => {
  host = freshState();
  tags = [[1, "Beach"]];
  host.answer({ media_list_manual_people: [], list_sorvi_user_tag_suggestions_cmd: ["sunset", "beach", "birthday"] });
  host.on("list_sorvi_user_tags_cmd", () => tags);
  host.on("add_sorvi_user_tag_cmd", (args) => {
    tags = [...tags, [tags.length + 1, String(args.tagValue)]];
    return tags.length;
  });
});

// The viewer on one item of a list; the props it was given.
function showLightbox({
  items = [makeItem(1, { width: 40, height: 30, thumbnailPath: "/thumbs/1.jpg" })],
  index = 0,
  ...overrides
}: Partial<LightboxProps> & { items?: MediaItem[] } = {}) {
  const props: LightboxProps = {
    item: items[index],
    index,
    count: items.length,
    people: [],
    advancedMode: true,
    onClose: vi.fn(),
    onChangeIndex: vi.fn(),
    onFacesUpdated: vi.fn(),
    onTagsUpdated: vi.fn(),
    onMediaItemUpdated: vi.fn(),
    onProtectedToggle: vi.fn(),
    ...overrides,
  };
  render(createElement(Lightbox, props));
  return props;
}

const tagField = () => screen.getByRole("combobox", { name: "Type to search tags…" });

describe("the viewer's tags", () => {
  it("refuses a tag the item already has before asking the core", async () => {
    const props = showLightbox();
    await screen.findByText("Beach");
    await userEvent.type(tagField(), " beach {Enter}");
    expect(await screen.findByText("Already on this item.")).toBeTruthy();
    expect(host.callsOf("add_sorvi_user_tag_cmd")).toEqual([]);
    expect(props.onTagsUpdated).not.toHaveBeenCalled();
  });

  it("adds typed text, clears the field and tells the shell", async () => {
    const props = showLightbox();
    await screen.findByText("Beach");
    await userEvent.type(tagField(), "  Picnic {Enter}");
    await screen.findByText("Picnic");
    expect(host.callsOf("add_sorvi_user_tag_cmd")).toEqual([{ mediaId: 1, tagValue: "Picnic" }]);
    expect((tagField() as HTMLInputElement).value).toBe("");
    expect(props.onTagsUpdated).toHaveBeenCalledTimes(1);
  });

  it("offers recent tags the item does not have and adds one with a click", async () => {
    showLightbox();
    const recent = await screen.findByText("Recently used");
    const offered = within(recent.parentElement!).getAllByRole("button").map((b) => b.textContent);
    expect(offered).toEqual(["+ sunset", "+ birthday"]);
    expect(host.callsOf("list_sorvi_user_tag_suggestions_cmd")[0]).toEqual({ prefix: "", limit: 28 });
    await userEvent.click(screen.getByRole("button", { name: "+ sunset" }));
    await screen.findByText("sunset", { selector: "span" });
    expect(host.callsOf("add_sorvi_user_tag_cmd")).toEqual([{ mediaId: 1, tagValue: "sunset" }]);
  });

  it("shows the core's refusal in the section", async () => {
    host.on("add_sorvi_user_tag_cmd", () => {
      throw "Tag cannot be empty";
    });
    showLightbox();
    await screen.findByText("Beach");
    await userEvent.type(tagField(), "x{Enter}");
    expect(await screen.findByText("Tag cannot be empty")).toBeTruthy();
  });

  it("writes the item's tags in list order into its sidecar, in advanced mode only", async () => {
    tags = [[1, "Beach"], [2, "Tom & Jerry"]];
    host.answer({ write_xmp_sidecar_for_media: null });
    showLightbox();
    await screen.findByText("Tom & Jerry");
    await userEvent.click(screen.getByRole("button", { name: "Write XMP sidecar" }));
    expect(await screen.findByText("Sidecar saved next to the original.")).toBeTruthy();
    expect(host.callsOf("write_xmp_sidecar_for_media")).toEqual([{ mediaId: 1, keywords: ["Beach", "Tom & Jerry"] }]);
  });

  it("has no sidecar button in simple mode", async () => {
    showLightbox({ advancedMode: false });
    await screen.findByText("Beach");
    expect(screen.queryByRole("button", { name: "Write XMP sidecar" })).toBeNull();
  });
});

describe("the viewer's capture kind and labels", () => {
  it("saves another kind and hands the updated item to the shell", async () => {
    const updated = makeItem(1, { captureKind: "screenshot" });
    host.answer({ set_media_capture_kind_cmd: updated });
    const props = showLightbox();
    await userEvent.selectOptions(screen.getByLabelText("Capture kind"), "screenshot");
    await waitFor(() => expect(props.onMediaItemUpdated).toHaveBeenCalledWith(updated));
    expect(host.callsOf("set_media_capture_kind_cmd")).toEqual([{ mediaId: 1, kind: "screenshot" }]);
  });

  it("makes no call for the kind the item already has", async () => {
    showLightbox({ items: [makeItem(1, { captureKind: null })] });
    fireEvent.change(screen.getByLabelText("Capture kind"), { target: { value: "camera" } });
    expect(host.callsOf("set_media_capture_kind_cmd")).toEqual([]);
  });

  it("lists labels with their confidence in advanced mode", async () => {
    const item = makeItem(1, { sceneTags: '[{"label":"beach","score":0.9},{"label":"sun_set","score":0.01}]', indoorOutdoor: "OUTDOOR" });
    showLightbox({ items: [item] });
    expect(screen.getByText("Beach / coast 90%").getAttribute("title")).toBe("90% confidence");
    expect(screen.getByText("Sun Set")).toBeTruthy();
    expect(screen.getByText(/Indoor \/ outdoor:/).textContent).toBe("Indoor / outdoor: Outdoor");
  });

  it("runs scene labels for a photo only", async () => {
    showLightbox({ items: [makeItem(1, { mediaType: "video", filePath: "/v/clip.mp4" })] });
    expect(screen.getByText("Scene tagging applies to photos only.")).toBeTruthy();
    expect(screen.queryByRole("button", { name: "Run scene tags for this photo" })).toBeNull();
  });
});

describe("viewing", () => {
  const three: MediaItem[] = [makeItem(1), makeItem(2), makeItem(3)];

  it("shows no previous or next button for a single item", () => {
    showLightbox();
    expect(screen.queryByRole("button", { name: "Next item" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Previous item" })).toBeNull();
  });

  it("moves through the list and stops at its ends", async () => {
    const props = showLightbox({ items: three, index: 2 });
    expect((screen.getByRole("button", { name: "Next item" }) as HTMLButtonElement).disabled).toBe(true);
    await userEvent.click(screen.getByRole("button", { name: "Previous item" }));
    expect(props.onChangeIndex).toHaveBeenCalledWith(1);
    expect(screen.getByLabelText("Place in the list").textContent).toBe("3 / 3");
  });

  it("falls back to the thumbnail when the original cannot be shown", () => {
    showLightbox({ items: [makeItem(1, { filePath: "/outside/scope.jpg", thumbnailPath: "/thumbs/1.jpg" })] });
    const image = screen.getByRole("img", { name: "img_1.jpg" });
    expect(image.getAttribute("src")).toBe("/asset/%2Foutside%2Fscope.jpg");
    fireEvent.error(image);
    expect(screen.getByRole("img", { name: "img_1.jpg" }).getAttribute("src")).toBe("/asset/%2Fthumbs%2F1.jpg");
    fireEvent.error(screen.getByRole("img", { name: "img_1.jpg" }));
    expect(screen.getByText("Preview unavailable for this file.")).toBeTruthy();
  });

  it("shows the thumbnail of a file the webview does not decode", () => {
    showLightbox({ items: [makeItem(1, { filePath: "/p/IMG_1.HEIC", fileName: "IMG_1.HEIC", thumbnailPath: "/thumbs/1.jpg" })] });
    expect(screen.getByRole("img", { name: "IMG_1.HEIC" }).getAttribute("src")).toBe("/asset/%2Fthumbs%2F1.jpg");
  });

  it("toggles the favourite with the opposite value and closes from its button", async () => {
    const props = showLightbox({ items: [makeItem(1, { isProtected: true })] });
    await userEvent.click(screen.getByRole("button", { name: "Unfavorite" }));
    expect(props.onProtectedToggle).toHaveBeenCalledWith(1, false);
    await userEvent.click(screen.getByRole("button", { name: "Close preview" }));
    expect(props.onClose).toHaveBeenCalled();
  });

  it("asks for a filmstrip at the interval the video's length calls for", async () => {
    host.answer({ video_filmstrip_paths: ["/thumbs/filmstrip/a_0001.jpg"] });
    showLightbox({ items: [makeItem(1, { mediaType: "video", filePath: "/v/clip.mp4", durationSecs: 7200 })] });
    await screen.findByRole("img", { name: "img_1.jpg representative frame" });
    expect(host.callsOf("video_filmstrip_paths")).toEqual([{ path: "/v/clip.mp4", everySecs: 12 }]);
  });
});
