import { renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it } from "vitest";
import { makeBucketSummary } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import type { MediaFilter } from "@/types/records";
import { bucketOf } from "../buckets";
import { useBucketMedia } from "./use-bucket-media";
import { useMemoryBuckets } from "./use-memory-buckets";
import { useMemoryPlaces } from "./use-memory-places";

let host: FakeHost;
beforeEach(() => {
  host = freshState();
  host.answer({
    list_memory_buckets_cmd: { buckets: [], total: 0, nextBeforeMonth: null },
    memory_places_cmd: { places: [], undated: 0 },
    list_memory_bucket_media_cmd: [],
  });
});

const names = { label: String, month: String, items: String, photosAndVideos: String, eventScore: String };
const bucket = bucketOf(makeBucketSummary({ kind: "timeline", monthKey: "2024-05" }), names);

interface Props {
  filter: MediaFilter;
  version: number;
}

// Screens build their filter anew on every render: an equal one must not ask again,
// while a changed filter or library version must.
describe.each<[string, string, (p: Props) => unknown]>([
  ["buckets", "list_memory_buckets_cmd", (p: Props) => useMemoryBuckets("timeline", p.filter, p.version)],
  ["places", "memory_places_cmd", (p: Props) => useMemoryPlaces(p.filter, p.version)],
  ["a bucket's media", "list_memory_bucket_media_cmd", (p: Props) => useBucketMedia(bucket, p.filter, p.version, 8)],
])("the memories screen's %s", (_name, command, hook) => {
  it("are asked for once per filter and library version", async () => {
    const { rerender } = renderHook(hook, { initialProps: { filter: { mediaType: "photo" }, version: 1 } as Props });
    await waitFor(() => expect(host.callsOf(command)).toHaveLength(1));
    rerender({ filter: { mediaType: "photo" }, version: 1 });
    rerender({ filter: { mediaType: "photo" }, version: 2 });
    await waitFor(() => expect(host.callsOf(command)).toHaveLength(2));
    rerender({ filter: { mediaType: "video" }, version: 2 });
    await waitFor(() => expect(host.callsOf(command)).toHaveLength(3));
    expect(JSON.stringify(host.callsOf(command)[2])).toContain('"mediaType":"video"');
  });
});

// The screen makes its cards from the list once per list: a redraw for anything else
// (the places, the other kind's figures) must hand it the same list, empty or not.
describe("the memories screen's bucket list", () => {
  it("keeps its identity across redraws before anything is asked", () => {
    const { result, rerender } = renderHook((p: Props) => useMemoryBuckets("trips", p.filter, p.version, false), {
      initialProps: { filter: {}, version: 1 },
    });
    const first = result.current.buckets;
    rerender({ filter: {}, version: 1 });
    expect(result.current.buckets).toBe(first);
    expect(host.callsOf("list_memory_buckets_cmd")).toHaveLength(0);
  });

  it("keeps its identity across redraws once answered", async () => {
    host.answer({ list_memory_buckets_cmd: { buckets: [makeBucketSummary()], total: 1, nextBeforeMonth: null } });
    const { result, rerender } = renderHook((p: Props) => useMemoryBuckets("timeline", p.filter, p.version), {
      initialProps: { filter: {}, version: 1 },
    });
    await waitFor(() => expect(result.current.buckets).toHaveLength(1));
    const first = result.current.buckets;
    rerender({ filter: {}, version: 1 });
    expect(result.current.buckets).toBe(first);
  });
});
