import { fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeTrombinoscopeRow } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import type { FaceRecord, TrombinoscopeRow } from "@/types/records";
import { PeopleScreen, type PeopleScreenProps } from "./people-screen";

let host: FakeHost;

const ann = makeTrombinoscopeRow({ personId: 1, displayName: "Ann", representativeFaceId: 1, faceCount: 2 });
const bob = makeTrombinoscopeRow({ personId: 2, displayName: "Bob", representativeFaceId: 3 });
const group = makeTrombinoscopeRow({ rowKind: "unnamed_cluster", personId: null, displayName: null, representativeFaceId: 6, faceInstanceIds: [6, 7], faceCount: 2 });

const face = (id: number, personId: number | null = null): FaceRecord => ({
  id,
  mediaItemId: 1,
  bbox: [1, 2, 3, 4],
  personId,
  personName: personId === null ? null : "x",
  matchConfidence: null,
  facePreviewPath: null,
});

beforeEach(() => {
  host = freshState();
  host.answer({
    get_media_filtered: [],
    get_library_calendar_bounds: null,
    co_occurring_people_cmd: [],
    face_list_for_person: [face(1, 1), face(2, 1)],
    face_reassign_person_display_name: 1,
    face_assign_name_bulk: 9,
    face_delete_person: null,
  });
  // The group's faces were named elsewhere meanwhile: only face 7 is still unnamed.
  host.on("face_list_by_ids", () => [face(6, 4), face(7)]);
});

function showPeople(rows: TrombinoscopeRow[], overrides: Partial<PeopleScreenProps> = {}) {
  const props: PeopleScreenProps = {
    rows,
    people: [
      { id: 1, displayName: "Ann", faceCount: 2 },
      { id: 2, displayName: "Bob", faceCount: 1 },
    ],
    figures: { faceCount: 5, unnamedFaceCount: 2, photosWithFaces: 3 },
    loading: false,
    scanOrEnrichBusy: false,
    onRefresh: vi.fn(),
    onScanForPeople: vi.fn(),
    onFilterByPerson: vi.fn(),
    onBulkNamed: vi.fn(),
    onViewMemories: vi.fn(),
    onCreateExport: vi.fn(),
    onOpenFamilyTrips: vi.fn(),
    onOpenPhoto: vi.fn(),
    viewerOpen: false,
    ...overrides,
  };
  render(createElement(PeopleScreen, props));
  return props;
}

const wall = () => screen.getByTestId("people-wall");
const counter = (label: string) => screen.getByText(label, { selector: "span.uppercase" }).parentElement?.textContent ?? "";

describe("the people screen's counters", () => {
  // "Photos with faces" counted the items the shell had loaded, not the library's.
  it("count the library's photos with faces and its unnamed faces", () => {
    showPeople([ann, bob, group], { figures: { faceCount: 9000, unnamedFaceCount: 6000, photosWithFaces: 4321 } });
    expect(counter("Photos with faces")).toContain("4,321");
    expect(counter("Ready to review")).toContain("6,000");
    // Fewer faces grouped than wait for a name: the card says so.
    expect(counter("Unnamed groups")).toContain("Grouped from 2 of 6,000 faces");
  });

  it("show a dash until the library's faces are counted, and the groups' own faces", () => {
    showPeople([ann, bob, group], { figures: null });
    expect(counter("Photos with faces")).toContain("—");
    expect(counter("Ready to review")).toContain("2");
    expect(counter("Unnamed groups")).toContain("Needs review");
  });
});

// Regression: an unnamed group's card said "62 photos" for 62 faces from 33 photos.
describe("the cards' counts", () => {
  it("say photos for a person and faces for an unnamed group, in the card and its capsule", async () => {
    showPeople([ann, group]);
    expect(within(wall()).getByRole("button", { name: "Ann" }).textContent).toContain("2 photos");
    const card = within(wall()).getByRole("button", { name: "Unnamed group" });
    expect(card.textContent).toContain("2 faces");
    expect(card.textContent).not.toContain("photos");
    fireEvent.doubleClick(card);
    const dialog = await screen.findByRole("dialog", { name: "Unnamed group" });
    expect(within(dialog).getByRole("heading", { level: 2 }).parentElement?.textContent).toContain("2 faces");
    expect(dialog.textContent).not.toContain("photos");
  });
});

describe("the people capsule", () => {
  it("renames into another person's name, and closes on an unchanged name without a call", async () => {
    const props = showPeople([ann, bob, group]);
    fireEvent.doubleClick(within(wall()).getByRole("button", { name: "Ann" }));
    let dialog = await screen.findByRole("dialog", { name: "Ann" });
    await userEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(host.callsOf("face_reassign_person_display_name")).toEqual([]);

    fireEvent.doubleClick(within(wall()).getByRole("button", { name: "Bob" }));
    dialog = await screen.findByRole("dialog", { name: "Bob" });
    const field = within(dialog).getByRole("combobox", { name: "Type or pick existing…" });
    await userEvent.clear(field);
    await userEvent.type(field, "  ann ");
    await userEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(host.callsOf("face_reassign_person_display_name")).toEqual([{ personId: 2, displayName: "ann" }]);
    expect(props.onBulkNamed).toHaveBeenCalledTimes(1);
  });

  it("names a group's faces as the overview listed them, and reviews its faces still unnamed", async () => {
    const props = showPeople([ann, group]);
    await userEvent.click(screen.getByRole("button", { name: "Review unnamed" }));
    const dialog = await screen.findByRole("dialog", { name: "Unnamed group" });
    const faces = within(dialog).getByRole("region", { name: "Faces in this group" });
    await waitFor(() => expect(within(faces).getAllByRole("button", { name: /^Select face/ })).toHaveLength(1));
    await userEvent.type(within(dialog).getByRole("combobox", { name: "Type or pick existing…" }), "Dora{Enter}");
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect(host.callsOf("face_assign_name_bulk")).toEqual([{ faceInstanceIds: [6, 7], displayName: "Dora" }]);
    expect(props.onBulkNamed).toHaveBeenCalled();
  });

  it("keeps the capsule open and shows the core's text when naming fails", async () => {
    host.on("face_reassign_person_display_name", () => {
      throw "Name is empty";
    });
    showPeople([ann]);
    fireEvent.doubleClick(within(wall()).getByRole("button", { name: "Ann" }));
    const dialog = await screen.findByRole("dialog", { name: "Ann" });
    await userEvent.type(within(dialog).getByRole("combobox", { name: "Type or pick existing…" }), "x");
    await userEvent.click(within(dialog).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(host.messages).toEqual(["Name is empty"]));
    expect(screen.getByRole("dialog", { name: "Ann" })).toBeTruthy();
  });
});

describe("the wall", () => {
  it("only switches to the review chip when there is no unnamed group", async () => {
    showPeople([ann, bob]);
    await userEvent.click(screen.getByRole("button", { name: "Review unnamed" }));
    expect(screen.getByRole("button", { name: "To review" }).getAttribute("aria-pressed")).toBe("true");
    expect(screen.queryByRole("dialog")).toBeNull();
  });

  it("hides a person only once the user agrees, then clears the selection", async () => {
    host.confirmAnswer = false;
    const props = showPeople([ann, bob]);
    const card = within(wall()).getByRole("button", { name: "Bob" }).closest("article")!;
    await userEvent.click(within(card as HTMLElement).getByRole("button", { name: "More actions" }));
    await userEvent.click(screen.getByRole("menuitem", { name: "Hide this person" }));
    await waitFor(() => expect(host.questions).toHaveLength(1));
    expect(host.callsOf("face_delete_person")).toEqual([]);

    host.confirmAnswer = true;
    await userEvent.click(within(card as HTMLElement).getByRole("button", { name: "More actions" }));
    await userEvent.click(screen.getByRole("menuitem", { name: "Hide this person" }));
    await waitFor(() => expect(host.callsOf("face_delete_person")).toEqual([{ personId: 2 }]));
    expect(props.onBulkNamed).toHaveBeenCalled();
  });

  it("invites a first scan when nothing was found", async () => {
    const props = showPeople([], { scanOrEnrichBusy: false });
    await userEvent.click(screen.getByRole("button", { name: "Find people" }));
    expect(props.onScanForPeople).toHaveBeenCalled();
  });
  // Regression: with the face models missing, the screen said only that no one was
  // found yet. Regression: it named "Find people" where the screen shows "Scan for
  // people", and blamed the downloads when Python itself was missing.
  it.each([
    ["the models, on an empty screen", [] as TrombinoscopeRow[], "models", "Check your internet connection, then choose Find people again."],
    ["the models, on the wall", [ann], "models", "Check your internet connection, then choose Scan for people again."],
    ["Python, on an empty screen", [] as TrombinoscopeRow[], "python", "Install Python 3 (on Debian and Ubuntu, the packages python3 and python3-venv), then choose Find people again."],
    ["Python's packages, on the wall", [ann], "packages", "Sorvi needs a few Python packages to find people, and they could not be downloaded. Check your internet connection, then choose Scan for people again."],
  ] as const)("says what is missing and what to do: %s", (_name, rows, missing, words) => {
    showPeople([...rows], { facesUnavailable: { missing, cause: "download YuNet ONNX: GET https://example.org/m.onnx: Could not resolve host" } });
    const alert = screen.getByRole("alert");
    expect(alert.textContent).toContain("People can’t be found yet");
    expect(alert.textContent).toContain(words);
    expect(alert.textContent).toContain("Cause: download YuNet ONNX: GET https://example.org/m.onnx: Could not resolve host");
  });

  // Grouping a large library's faces takes seconds: the named people show meanwhile, and
  // the screen says, also to a screen reader, that more are on their way.
  it("says the people are still loading beside those already shown, until they come", () => {
    showPeople([ann, bob], { loading: true });
    expect(screen.getByRole("status").textContent).toBe("Loading people…");
    expect(within(wall()).getByRole("button", { name: "Bob" })).toBeTruthy();
  });

  it("says nothing of the models when people can be found", () => {
    showPeople([ann], { facesUnavailable: null });
    expect(screen.queryByRole("alert")).toBeNull();
  });
});
