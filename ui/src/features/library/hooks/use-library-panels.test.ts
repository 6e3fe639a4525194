import { act, renderHook } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { ListSource } from "@/lib/media-source";
import type { LibraryViewMode } from "@/store/app-store";
import { makeItem } from "@/testing/data";
import type { MediaItem } from "@/types/records";
import { useLibraryPanels } from "./use-library-panels";
import { useNearby } from "./use-nearby";
import { useStacksLoad } from "./use-stacks-load";

function renderPanels(selectedCount = 0) {
  const applyFilter = vi.fn();
  const exportSelection = vi.fn();
  const hook = renderHook(({ count }) => useLibraryPanels({ mediaType: "photo" }, count, applyFilter, exportSelection), {
    initialProps: { count: selectedCount },
  });
  return { ...hook, applyFilter, exportSelection };
}

describe("the library's filter editor", () => {
  it("edits a copy of the applied filter and applies it marked active only when it filters", () => {
    const { result, applyFilter } = renderPanels();
    act(() => result.current.openEditor());
    expect(result.current).toMatchObject({ editorOpen: true, pending: { mediaType: "photo" } });
    act(() => result.current.setPending({ mediaType: "video" }));
    act(() => result.current.applyPending());
    act(() => result.current.toggleEditor());
    act(() => result.current.clearPending());
    act(() => result.current.applyPending());
    expect(applyFilter.mock.calls).toEqual([
      [{ mediaType: "video" }, true],
      [{}, false],
    ]);
    expect(result.current.editorOpen).toBe(false);
  });

  it("drops unapplied edits when closed, starting again from the applied filter", () => {
    const { result, applyFilter } = renderPanels();
    act(() => result.current.toggleEditor());
    act(() => result.current.setPending({ mediaType: "video" }));
    act(() => result.current.toggleEditor());
    act(() => result.current.toggleEditor());
    expect(result.current.pending).toEqual({ mediaType: "photo" });
    expect(applyFilter).not.toHaveBeenCalled();
  });
});

describe("the library's selection mode", () => {
  it.each([
    ["exports what was selected as it ends", 2, 1],
    ["ends without the export screen when nothing was selected", 0, 0],
  ])("%s", (_name, selected, exports) => {
    const { result, rerender, exportSelection } = renderPanels();
    act(() => result.current.toggleSelection());
    expect(result.current.selectionMode).toBe(true);
    rerender({ count: selected });
    act(() => result.current.toggleSelection());
    expect(result.current.selectionMode).toBe(false);
    expect(exportSelection).toHaveBeenCalledTimes(exports);
  });
});

describe("the stacks view's groups", () => {
  function renderStacks(viewMode: LibraryViewMode) {
    const load = vi.fn();
    const hook = renderHook(({ mode, loaded, loading }) => useStacksLoad(mode, loaded, loading, load), {
      initialProps: { mode: viewMode, loaded: false, loading: false },
    });
    return { ...hook, load };
  }

  it("are asked for once per showing, not again after an empty answer", () => {
    const { rerender, load } = renderStacks("stacks");
    rerender({ mode: "stacks", loaded: false, loading: true });
    rerender({ mode: "stacks", loaded: false, loading: false });
    expect(load).toHaveBeenCalledTimes(1);
    rerender({ mode: "grid", loaded: false, loading: false });
    rerender({ mode: "stacks", loaded: false, loading: false });
    expect(load).toHaveBeenCalledTimes(2);
  });

  it("are not asked for again when choosing the view asked already, nor when they are loaded", () => {
    const { result, rerender, load } = renderStacks("grid");
    act(() => result.current());
    rerender({ mode: "stacks", loaded: false, loading: false });
    rerender({ mode: "grid", loaded: true, loading: false });
    rerender({ mode: "stacks", loaded: true, loading: false });
    expect(load).not.toHaveBeenCalled();
  });
});

describe("the selected item's nearby items", () => {
  const may = (id: number) => makeItem(id, { capturedAt: "2024-05-0" + id });
  it("are of its month and follow a changed copy of them", () => {
    const source = new ListSource([may(1), may(2), makeItem(3, { capturedAt: "2023-01-01" })]);
    const { result, rerender } = renderHook(({ selected }: { selected: MediaItem | null }) => useNearby(source, selected), {
      initialProps: { selected: may(1) as MediaItem | null },
    });
    expect(result.current.map((item) => item.id)).toEqual([2]);
    act(() => source.replaceItem({ ...may(2), fileName: "renamed.jpg" }));
    expect(result.current[0].fileName).toBe("renamed.jpg");
    rerender({ selected: null });
    expect(result.current).toEqual([]);
  });
});
