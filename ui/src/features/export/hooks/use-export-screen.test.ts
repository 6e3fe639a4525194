import { act, renderHook, waitFor } from "@testing-library/react";
import { useState } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeHost } from "@/testing/fake-host";
import { makeExportState } from "@/testing/data";
import { freshState } from "@/testing/fresh-state";
import type { ExportPreset } from "@/types/records";
import type { ExportActions, ExportContext, ExportFields } from "../export-state";
import { useExportScreen } from "./use-export-screen";

let host: FakeHost;
let presets: ExportPreset[];
beforeEach(() => {
  host = freshState();
  presets = [];
  host.on("list_export_presets_cmd", () => presets);
  host.on("save_export_preset_cmd", (args) => {
    presets.unshift({ id: 1, name: args.name as string, pattern: args.pattern as string, criteriaJson: args.criteriaJson as string, createdAt: 1, updatedAt: 1 });
    return 1;
  });
});

const kContext: ExportContext = {
  people: [{ id: 4, displayName: "Anna", faceCount: 2 }],
  smartLabelSlugs: ["wedding"],
  recipes: [],
  roots: [],
  manifests: [],
  selected: null,
  libraryFilter: {},
  selectedIds: [],
};

const kStart = makeExportState();

// The hook over a state its changes really update, as the shell's would.
function renderExport() {
  const build = vi.fn();
  const hook = renderHook(() => {
    const [state, setState] = useState(kStart);
    const actions: ExportActions = {
      change: (fields: ExportFields) => setState((s) => ({ ...s, ...fields })),
      pickDestination: vi.fn(),
      build,
      apply: vi.fn(),
      openFolder: vi.fn(),
      dismissOutcome: vi.fn(),
      newExport: () => setState(kStart),
    };
    return { state, ...useExportScreen(state, kContext, actions) };
  });
  return { ...hook, build };
}

describe("the export screen's presets", () => {
  it("bring back the scope, criteria and patterns they were saved with", async () => {
    const { result } = renderExport();
    act(() => result.current.chooseScope("person"));
    await act(async () => result.current.savePreset("Anna"));
    expect(result.current.state.feedback).toMatchObject({ kind: "ok", text: "Saved preset “Anna”." });
    await waitFor(() => expect(result.current.presets).toHaveLength(1));
    const saved = result.current.state;
    act(() => result.current.newExport());
    expect(result.current.scope).toBe("all");
    act(() => result.current.loadPreset(result.current.presets[0]));
    expect(result.current.scope).toBe("person");
    expect(result.current.state).toMatchObject({ criteria: saved.criteria, pattern: saved.pattern, collision: saved.collision });
  });

  it("say why a save failed and keep the list as it was", async () => {
    host.on("save_export_preset_cmd", () => {
      throw "disk full";
    });
    const { result } = renderExport();
    await waitFor(() => expect(host.callsOf("list_export_presets_cmd")).toHaveLength(1));
    await act(async () => result.current.savePreset("Anna"));
    expect(result.current.state.feedback?.kind).toBe("err");
    expect(result.current.state.feedback?.text).toContain("disk full");
    expect(host.callsOf("list_export_presets_cmd")).toHaveLength(1);
  });
});

describe("building the plan", () => {
  it("of the selection asks for a selection first instead of building", () => {
    const { result, build } = renderExport();
    act(() => result.current.chooseScope("selected"));
    act(() => result.current.build());
    expect(build).not.toHaveBeenCalled();
    expect(result.current.state.feedback?.kind).toBe("err");
  });
});
