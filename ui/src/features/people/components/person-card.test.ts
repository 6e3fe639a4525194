import { fireEvent, render } from "@testing-library/react";
import { createElement } from "react";
import { beforeEach, describe, expect, it } from "vitest";
import { makeTrombinoscopeRow } from "@/testing/data";
import { freshState } from "@/testing/fresh-state";
import { CardPicture } from "./person-card";

beforeEach(() => {
  freshState();
});

// Regression: a card showed the whole photo its face came from, so a group of specks
// in a backdrop looked like the people in that photo.
describe("a card's picture", () => {
  it("is the face's own preview when it has one", () => {
    const row = makeTrombinoscopeRow({ facePreviewPath: "/thumbs/face_previews/7.jpg", thumbnailPath: "/thumbs/a_512_o3.jpg" });
    const { container } = render(createElement(CardPicture, { row }));
    const pictures = container.querySelectorAll("img");
    expect(pictures).toHaveLength(1);
    expect(decodeURIComponent(pictures[0].getAttribute("src") ?? "")).toContain("face_previews/7.jpg");
  });

  it("is the thumbnail cropped to the face otherwise, once it has loaded", () => {
    // A 400 x 300 photo shown by a 200 x 150 thumbnail; the face at (200, 100), 40 px.
    const row = makeTrombinoscopeRow({ thumbnailPath: "/thumbs/a_512_o3.jpg", width: 400, height: 300, bbox: [200, 100, 40, 40] });
    const { container } = render(createElement(CardPicture, { row }));
    const picture = container.querySelector("img") as HTMLImageElement;
    expect(picture.style.visibility).toBe("hidden");
    Object.defineProperty(picture, "naturalWidth", { value: 200 });
    Object.defineProperty(picture, "naturalHeight", { value: 150 });
    fireEvent.load(picture);
    // The 20 px face fills the card with 12 % of room: zoom 100 / 20 x 1.12 = 5.6.
    expect(parseFloat(picture.style.width)).toBeCloseTo(200 * 5.6);
    expect(parseFloat(picture.style.left)).toBeCloseTo(50 - 110 * 5.6);
    expect(parseFloat(picture.style.top)).toBeCloseTo(50 - 60 * 5.6);
  });
});
