import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeItem } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import type { FaceRecord, MediaItem } from "@/types/records";
import { Lightbox, type LightboxProps } from "./lightbox";

let host: FakeHost;
let faces: FaceRecord[];

const face = (id: number, personName: string | null, bbox = [40, 20, 80, 60]): FaceRecord => ({
  id,
  mediaItemId: 1,
  bbox,
  personId: personName ? id + 100 : null,
  personName,
  matchConfidence: personName ? 0.81 : null,
  facePreviewPath: null,
});

beforeEach(() => {
  host = freshState();
  faces = [];
  host.answer({
    media_list_manual_people: [],
    list_sorvi_user_tags_cmd: [],
    list_sorvi_user_tag_suggestions_cmd: [],
    face_models_status: { yunet: true, recognizer: false },
    face_ensure_models: null,
    face_match_unassigned: 1,
  });
  host.on("face_list_for_media", () => faces);
  host.on("face_index_media", () => {
    faces = [face(7, null, [200, 100, 40, 40]), face(3, "Ann")];
    return { count: 2, framePreviewPath: null, indexedFrameSecs: null };
  });
  host.on("face_assign_name", (args) => {
    faces = faces.map((f) => (f.id === args.faceInstanceId ? { ...f, personId: 9, personName: String(args.displayName) } : f));
    return 9;
  });
});

function showPhoto({
  items = [makeItem(1, { width: 400, height: 300, fileName: "harbour.jpg", filePath: "/photos/harbour.jpg" })],
  ...overrides
}: Partial<LightboxProps> & { items?: MediaItem[] } = {}) {
  const props: LightboxProps = {
    item: items[0],
    index: 0,
    count: items.length,
    people: [
      { id: 103, displayName: "Ann", faceCount: 4 },
      { id: 104, displayName: "Annika", faceCount: 1 },
      { id: 105, displayName: "Joanna", faceCount: 2 },
    ],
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

// jsdom decodes no pictures: the photo reports its sizes by hand, then loads.
function loadPhoto(natural: { width: number; height: number }, shown: { width: number; height: number }) {
  const img = screen.getByRole("img", { name: "harbour.jpg" });
  Object.defineProperties(img, {
    naturalWidth: { value: natural.width },
    naturalHeight: { value: natural.height },
    clientWidth: { value: shown.width },
    clientHeight: { value: shown.height },
  });
  fireEvent.load(img);
}

const faceSection = () => screen.getByRole("region", { name: "Face tagging" });

describe("face tagging in the viewer", () => {
  it("detects faces on a photo, matches them and lists them in id order", async () => {
    const props = showPhoto();
    await within(faceSection()).findByText("Detector: ready · Recognizer: missing");
    await userEvent.click(within(faceSection()).getByRole("button", { name: "Detect faces" }));
    await within(faceSection()).findByText("Detected 2 faces, auto-matched 1 to known people.");
    expect(host.callsOf("face_index_media")).toEqual([{ mediaId: 1, mergeWithExisting: false }]);
    expect(host.callsOf("face_match_unassigned")).toEqual([{ limit: 10000 }]);
    expect(props.onFacesUpdated).toHaveBeenCalledTimes(1);
    const rows = within(faceSection()).getAllByRole("button", { name: /^Face \d/ }).map((b) => b.textContent);
    expect(rows).toEqual(["Face 1Ann(81%)", "Face 2Unnamed"]);
  });

  it("says so when a photo has no face", async () => {
    host.on("face_index_media", () => ({ count: 0, framePreviewPath: null, indexedFrameSecs: null }));
    showPhoto();
    await userEvent.click(within(faceSection()).getByRole("button", { name: "Detect faces" }));
    await within(faceSection()).findByText("No faces detected in this photo.");
    expect(host.callsOf("face_match_unassigned")).toEqual([]);
  });

  it("places boxes once the photo knows its size, and names the face whose box is clicked", async () => {
    faces = [face(3, "Ann"), face(7, null, [200, 100, 40, 40])];
    const props = showPhoto();
    await within(faceSection()).findByText("Faces (2)");
    expect(screen.queryByRole("button", { name: "Face 2 (unnamed)" })).toBeNull();
    loadPhoto({ width: 400, height: 300 }, { width: 200, height: 150 });
    const box = await screen.findByRole("button", { name: "Face 2 (unnamed)" });
    expect([box.style.left, box.style.top, box.style.width, box.style.height]).toEqual(["100px", "50px", "20px", "20px"]);
    expect(screen.getByRole("button", { name: "Face 1: Ann" })).toBeTruthy();

    await userEvent.click(box);
    const field = within(faceSection()).getByRole("combobox", { name: "Type or pick existing…" });
    await waitFor(() => expect(document.activeElement).toBe(field));
    await userEvent.type(field, "ann");
    // Names that start with the text only; Joanna merely contains it.
    const list = screen.getByRole("listbox", { name: "Type or pick existing…" });
    expect(within(list).getAllByRole("option").map((o) => o.textContent)).toEqual(["Ann(4 faces)", "Annika(1 face)"]);
    await userEvent.clear(field);
    await userEvent.type(field, "  Cleo ");
    await userEvent.click(within(faceSection()).getByRole("button", { name: "Save" }));
    await within(faceSection()).findByText("Face tag saved.");
    expect(host.callsOf("face_assign_name")).toEqual([{ faceInstanceId: 7, displayName: "Cleo" }]);
    expect(props.onFacesUpdated).toHaveBeenCalled();
    await screen.findByRole("button", { name: "Face 2: Cleo" });
    expect(within(faceSection()).getByRole("button", { name: "Update" })).toBeTruthy();
  });

  // Regression: boxes over the thumbnail the viewer fell back to were scaled by the
  // thumbnail's own size, so they landed far off the faces.
  it("places boxes at the photo's scale when the viewer falls back to the thumbnail", async () => {
    faces = [face(7, null, [2000, 1000, 400, 400])];
    showPhoto({
      items: [makeItem(1, { width: 4000, height: 3000, fileName: "harbour.jpg", filePath: "/mnt/photos/harbour.jpg", thumbnailPath: "/data/thumbs/harbour.jpg" })],
    });
    await within(faceSection()).findByText("Faces (1)");
    fireEvent.error(screen.getByRole("img", { name: "harbour.jpg" }));
    await waitFor(() => expect(screen.getByRole("img", { name: "harbour.jpg" }).getAttribute("src")).toBe("/asset/%2Fdata%2Fthumbs%2Fharbour.jpg"));
    loadPhoto({ width: 512, height: 384 }, { width: 200, height: 150 });
    const box = await screen.findByRole("button", { name: "Face 1 (unnamed)" });
    expect([box.style.left, box.style.top, box.style.width, box.style.height]).toEqual(["100px", "50px", "20px", "20px"]);
  });

  // The name was selected before the field took it, so typing went after the old name.
  it("selects a named face's name so that typing replaces it", async () => {
    faces = [face(3, "Ann"), face(7, null, [200, 100, 40, 40])];
    showPhoto();
    await userEvent.click(await within(faceSection()).findByRole("button", { name: /^Face 1/ }));
    const field = within(faceSection()).getByRole<HTMLInputElement>("combobox", { name: "Type or pick existing…" });
    await waitFor(() => expect(document.activeElement).toBe(field));
    expect([field.value, field.selectionStart, field.selectionEnd]).toEqual(["Ann", 0, 3]);
    await userEvent.keyboard("Bo");
    expect(field.value).toBe("Bo");
  });
});
