import { afterEach, beforeEach, describe, expect, it } from "vitest";
import { useAppStore } from "@/store/app-store";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import type { MediaFilter } from "@/types/records";
import { askMemoriesOnTab, firstBucketPage } from "./timeline-ahead";

let host: FakeHost;
let stop: () => void;
let opensOn: MediaFilter | null;

beforeEach(() => {
  host = freshState();
  let asked = 0;
  host.on("list_memory_buckets_cmd", () => ({ buckets: [], total: (asked += 1), nextBeforeMonth: null }));
  opensOn = { mediaType: "photo" };
  stop = askMemoriesOnTab(() => opensOn);
});

afterEach(() => stop());

const openMemories = () => {
  useAppStore.getState().setTab("home");
  useAppStore.getState().setTab("memories");
};

describe("the memories timeline asked for with the tab", () => {
  it("asks when the tab becomes the memories screen, and the screen's first load takes that answer", async () => {
    openMemories();
    useAppStore.getState().setTab("memories");
    expect(host.callsOf("list_memory_buckets_cmd")).toEqual([{ req: { kind: "timeline", filter: { mediaType: "photo" }, beforeMonth: null } }]);
    expect((await firstBucketPage("timeline", { mediaType: "photo" })).total).toBe(1);
    expect(host.callsOf("list_memory_buckets_cmd")).toHaveLength(1);
  });

  it.each([
    ["another kind", "places" as const, { mediaType: "photo" as const }],
    ["another filter", "timeline" as const, {}],
  ])("leaves a load of %s to ask for itself", async (_name, kind, filter) => {
    openMemories();
    expect((await firstBucketPage(kind, filter)).total).toBe(2);
  });

  it("asks nothing when the screen opens on another kind, or once stopped", () => {
    opensOn = null;
    openMemories();
    opensOn = {};
    stop();
    openMemories();
    expect(host.callsOf("list_memory_buckets_cmd")).toHaveLength(0);
  });
});
