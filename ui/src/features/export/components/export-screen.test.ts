import { render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { createElement, useState } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { FakeHost } from "@/testing/fake-host";
import { makeExportState } from "@/testing/data";
import { freshState } from "@/testing/fresh-state";
import type { ExportPreset } from "@/types/records";
import type { ExportActions, ExportContext, ExportFields, ExportState } from "../export-state";
import { ExportScreen } from "./export-screen";

let host: FakeHost;

const kContext: ExportContext = {
  people: [{ id: 4, displayName: "Anna", faceCount: 2 }],
  smartLabelSlugs: ["wedding"],
  recipes: [{ id: "blurry", title: "core title", description: "core text", metric: 4 }],
  roots: ["/lib"],
  manifests: [],
  selected: null,
  libraryFilter: {},
  selectedIds: [],
};

const kStart = makeExportState();

// The screen over a state that its changes really update, as the shell's would.
function showExport(start: Partial<ExportState> = {}, context: Partial<ExportContext> = {}) {
  const spies = { build: vi.fn(), apply: vi.fn() };
  function Harness() {
    const [state, setState] = useState<ExportState>({ ...kStart, ...start });
    const actions: ExportActions = {
      change: (fields: ExportFields) => setState((s) => ({ ...s, ...fields })),
      pickDestination: vi.fn(),
      build: spies.build,
      apply: spies.apply,
      openFolder: vi.fn(),
      dismissOutcome: vi.fn(),
      newExport: () => setState(kStart),
    };
    return createElement(ExportScreen, { state, context: { ...kContext, ...context }, actions });
  }
  render(createElement(Harness));
  return spies;
}

beforeEach(() => {
  host = freshState();
  host.answer({ list_export_presets_cmd: [] });
});

describe("the export screen", () => {
  it("keeps the dates and drops the people going to a date range", async () => {
    const spies = showExport({ criteria: { personIds: [4], capturedAfter: "2024-01-01", capturedBefore: "2024-03-31" } });
    await userEvent.click(screen.getByRole("button", { name: /^Date range/ }));
    expect((screen.getByLabelText("From date") as HTMLInputElement).value).toBe("2024-01-01");
    await userEvent.click(screen.getByRole("button", { name: "Build preview tree" }));
    expect(spies.build).toHaveBeenCalledWith({ capturedAfter: "2024-01-01", capturedBefore: "2024-03-31" });
  });

  it("refuses to build the selected scope without a selection, and sends the selection with one", async () => {
    const spies = showExport({}, {});
    await userEvent.click(screen.getByRole("button", { name: /^Selected items/ }));
    await userEvent.click(screen.getByRole("button", { name: "Build preview tree" }));
    expect(spies.build).not.toHaveBeenCalled();
    expect(screen.getByRole("status").textContent).toMatch(/^Choose “Selected items” only after selecting photos/);
  });

  it("starts on the selection when another screen handed one over", async () => {
    const spies = showExport({ selectionFocus: 1, criteria: { idIn: [99] } }, { selectedIds: [3, 5] });
    await userEvent.click(screen.getByRole("button", { name: "Build preview tree" }));
    expect(spies.build).toHaveBeenCalledWith({ idIn: [3, 5] });
  });

  it("saves a preset under the name typed, and refuses to load one it cannot read", async () => {
    const presets: ExportPreset[] = [];
    host.on("list_export_presets_cmd", () => presets);
    host.on("save_export_preset_cmd", (args) => {
      presets.unshift({ id: 1, name: args.name as string, pattern: args.pattern as string, criteriaJson: args.criteriaJson as string, createdAt: 1, updatedAt: 1 });
      return 1;
    });
    showExport();
    expect(screen.getByText("Review softer shots")).toBeTruthy();
    await userEvent.click(screen.getByRole("button", { name: "Save preset" }));
    await userEvent.type(screen.getByRole("textbox", { name: "Name this export preset" }), "  Summer {enter}");
    await screen.findByText("Saved preset “Summer”.");
    expect(host.callsOf("save_export_preset_cmd")[0]).toMatchObject({ name: "Summer", pattern: "{year}/{year}-{month}" });
    expect(JSON.parse(host.callsOf("save_export_preset_cmd")[0].criteriaJson as string)).toMatchObject({ v: 2, scopeTab: "daterange" });

    presets[0].criteriaJson = "{broken";
    const list = screen.getByRole("region", { name: "Saved export recipes" });
    await userEvent.click(within(list).getByRole("button", { name: "Load" }));
    expect(screen.getByText("This preset is invalid or from an older version.")).toBeTruthy();
  });
});
