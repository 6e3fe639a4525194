import { fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { PlayableVideo } from "./playable-video";

let host: FakeHost;

beforeEach(() => {
  host = freshState();
  vi.spyOn(HTMLMediaElement.prototype, "pause").mockImplementation(() => undefined);
});

function showVideo() {
  render(createElement(PlayableVideo, { src: "/asset/clip", poster: null, filePath: "/photos/IMG_0001.MOV" }));
  return document.querySelector("video")!;
}

// What the browser reports once it read the video's header, or learnt the picture's
// size later ("resize").
function report(video: HTMLVideoElement, event: string, width: number) {
  Object.defineProperty(video, "videoWidth", { configurable: true, value: width });
  fireEvent(video, new Event(event));
}

// Playback reaching `seconds`, or the end.
function play(video: HTMLVideoElement, seconds: number | "ended") {
  if (seconds === "ended") {
    Object.defineProperty(video, "ended", { configurable: true, value: true });
    fireEvent(video, new Event("ended"));
  } else {
    Object.defineProperty(video, "currentTime", { configurable: true, value: seconds });
    fireEvent(video, new Event("timeupdate"));
  }
}

describe("a video the page may not decode", () => {
  it.each([
    ["plays as it is when its pictures are decoded", (v: HTMLVideoElement) => report(v, "loadedmetadata", 1920), false],
    // WebKit on a busy machine: the size comes after the metadata, once playing starts.
    [
      "plays as it is when the picture's size comes late",
      (v: HTMLVideoElement) => {
        report(v, "loadedmetadata", 0);
        play(v, 0.2);
        report(v, "resize", 1920);
        play(v, 1);
      },
      false,
    ],
    ["waits for playback before judging a video without a size yet", (v: HTMLVideoElement) => report(v, "loadedmetadata", 0), false],
    // Chromium plays an HEVC video's sound over its poster and reports no picture size.
    [
      "says why when only its sound plays",
      (v: HTMLVideoElement) => {
        report(v, "loadedmetadata", 0);
        play(v, 1);
      },
      true,
    ],
    [
      "says why when a short clip ends without pictures",
      (v: HTMLVideoElement) => {
        report(v, "loadedmetadata", 0);
        play(v, "ended");
      },
      true,
    ],
    ["says why when nothing of it can be played", (v: HTMLVideoElement) => fireEvent(v, new Event("error")), true],
  ])("%s", (_name, happen, told) => {
    const video = showVideo();
    happen(video);
    expect(screen.queryByRole("alert") !== null).toBe(told);
    expect(vi.mocked(HTMLMediaElement.prototype.pause).mock.calls.length > 0).toBe(told);
  });

  it("opens the file in the system's player, and says why when that fails", async () => {
    const openPath = vi.spyOn(host, "openPath");
    const video = showVideo();
    report(video, "loadedmetadata", 0);
    play(video, 1);
    expect(screen.getByRole("alert").textContent).toContain("This video can’t be played here");
    await userEvent.click(screen.getByRole("button", { name: "Open in video player" }));
    expect(openPath).toHaveBeenCalledWith("/photos/IMG_0001.MOV");

    openPath.mockRejectedValueOnce("open /photos/IMG_0001.MOV: no video player is set up for video/quicktime");
    await userEvent.click(screen.getByRole("button", { name: "Open in video player" }));
    expect(await screen.findByText("open /photos/IMG_0001.MOV: no video player is set up for video/quicktime")).toBeTruthy();
  });
});
