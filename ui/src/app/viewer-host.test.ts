import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement } from "react";
import { beforeEach, describe, expect, it } from "vitest";
import { PagedMedia } from "@/lib/paged-media";
import { makeItem } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { openBrowsedLightbox } from "./viewer-actions";
import { shell } from "./shell-store";
import { ViewerHost } from "./viewer-host";

let host: FakeHost;

beforeEach(() => {
  host = freshState();
  host.answer({ media_list_manual_people: [], list_sorvi_user_tags_cmd: [], face_list_for_media: [], face_models_status: { yunet: false, recognizer: false } });
});

// A month of `count` photos, paged two at a time; every page asked for is recorded.
function browsedMonth(count: number) {
  let items = Array.from({ length: count }, (_, i) => makeItem(i + 1, { fileName: `p${i + 1}.jpg` }));
  const asked: number[] = [];
  const source = new PagedMedia([{ key: "2024-05", count }], async (_month, offset, limit) => {
    asked.push(offset);
    return items.slice(offset, offset + limit);
  }, { pageSize: 2 });
  const shrink = (left: number) => {
    items = items.slice(0, left);
    source.relayout(left ? [{ key: "2024-05", count: left }] : []);
  };
  return { source, asked, shrink };
}

describe("the viewer over a browsed list", () => {
  // The viewer's next and previous stopped at the end of the items the page had loaded.
  it("shows and steps to items the list had not loaded, counting the whole list", async () => {
    const { source, asked } = browsedMonth(7);
    openBrowsedLightbox(source, 4);
    render(createElement(ViewerHost));
    expect(await screen.findByRole("heading", { name: "p5.jpg" })).toBeTruthy();
    expect(screen.getByLabelText("Place in the list").textContent).toBe("5 / 7");
    // Its neighbours come with it, so a step finds them at hand.
    expect(asked.sort()).toEqual([2, 4]);
    await userEvent.click(screen.getByRole("button", { name: "Previous item" }));
    await userEvent.click(screen.getByRole("button", { name: "Previous item" }));
    expect(await screen.findByRole("heading", { name: "p3.jpg" })).toBeTruthy();
    expect(shell().lightbox?.index).toBe(2);
  });

  it("moves to the list's new end when it shrank under it, and closes once it is empty", async () => {
    const { source, shrink } = browsedMonth(7);
    openBrowsedLightbox(source, 6);
    render(createElement(ViewerHost));
    await screen.findByRole("heading", { name: "p7.jpg" });
    await act(async () => shrink(3));
    expect(await screen.findByRole("heading", { name: "p3.jpg" })).toBeTruthy();
    expect(screen.getByLabelText("Place in the list").textContent).toBe("3 / 3");
    await act(async () => shrink(0));
    expect(shell().lightbox).toBeNull();
  });

  it("opens nowhere outside the list", () => {
    const { source } = browsedMonth(3);
    openBrowsedLightbox(source, 3);
    expect(shell().lightbox).toBeNull();
  });
});
