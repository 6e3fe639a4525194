import { act, renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { makeItem } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { bumpLibraryVersion } from "./shell-store";
import { usePicturedItems } from "./use-pictured-items";

describe("the first-run guide's previews", () => {
  let host: FakeHost;
  beforeEach(() => {
    host = freshState();
  });

  // Regression: a small library's scan ended before the guide's last step opened, the
  // shell reloaded the grid's pages and not its media list, and the guide showed no
  // picture for a minute, until something else reloaded the list.
  it("are asked for again when a scan ends, though the media list stays as it was", async () => {
    host.answer({ get_media_filtered: [makeItem(1, { thumbnailPath: null })] });
    const { result } = renderHook(() => usePicturedItems());
    await waitFor(() => expect(host.callsOf("get_media_filtered")).toHaveLength(1));
    expect(result.current).toEqual([]);
    const pictured = makeItem(1, { thumbnailPath: "/thumbs/1.jpg" });
    host.answer({ get_media_filtered: [pictured, makeItem(2, { thumbnailPath: null })] });
    act(() => bumpLibraryVersion());
    await waitFor(() => expect(result.current).toEqual([pictured]));
  });
});
