import { act, renderHook, waitFor } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { makeTrombinoscopeRow } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import type { TrombinoscopeRow } from "@/types/records";
import { usePeopleView } from "./use-people-view";

let host: FakeHost;
beforeEach(() => {
  host = freshState();
});

const person = makeTrombinoscopeRow({ personId: 7, displayName: "Ada", faceInstanceIds: [1] });
const group = makeTrombinoscopeRow({ rowKind: "unnamed_cluster", personId: null, displayName: null, faceInstanceIds: [4, 5] });

function renderView(rows: TrombinoscopeRow[]) {
  const callbacks = { onFilterByPerson: vi.fn(), onBulkNamed: vi.fn(), onRefresh: vi.fn() };
  const hook = renderHook(() => usePeopleView(rows, null, callbacks));
  return { ...hook, callbacks };
}

// Hiding a person and deleting an unnamed group change the catalogue: only after a
// yes, and a failure keeps the card chosen and says why.
describe.each([
  { name: "hiding a person", row: person, command: "face_delete_person", run: "hidePerson", follow: "onBulkNamed" },
  { name: "deleting an unnamed group", row: group, command: "face_delete_unnamed_cluster", run: "deleteGroup", follow: "onRefresh" },
] as const)("$name", ({ row, command, run, follow }) => {
  it("asks first and does nothing on no", async () => {
    host.confirmAnswer = false;
    const { result, callbacks } = renderView([row]);
    await act(async () => result.current.actions[run](row));
    expect(host.questions).toHaveLength(1);
    expect(host.calls).toEqual([]);
    expect(callbacks[follow]).not.toHaveBeenCalled();
  });

  it("clears the chosen card and reloads once done", async () => {
    host.answer({ [command]: null });
    const { result, callbacks } = renderView([row]);
    act(() => result.current.actions.select(row));
    await act(async () => result.current.actions[run](row));
    expect(host.callsOf(command)).toHaveLength(1);
    expect(callbacks[follow]).toHaveBeenCalledTimes(1);
    expect(result.current.view.chosen).toBeNull();
  });

  it("shows the core's text and keeps the chosen card when it fails", async () => {
    host.on(command, () => {
      throw "database is locked";
    });
    const { result, callbacks } = renderView([row]);
    act(() => result.current.actions.select(row));
    await act(async () => result.current.actions[run](row));
    await waitFor(() => expect(host.messages).toEqual(["database is locked"]));
    expect(callbacks[follow]).not.toHaveBeenCalled();
    expect(result.current.view.chosen).toBe(row);
  });
});

describe("reviewing unnamed groups", () => {
  it("shows the review chip and opens the first group's capsule, chosen", () => {
    const { result } = renderView([person, group]);
    act(() => result.current.reviewUnnamed());
    expect(result.current.view.chip).toBe("review");
    expect(result.current.capsule).toBe(group);
    expect(result.current.selected).toBe(group);
  });
});
