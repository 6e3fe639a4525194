import { act, render, screen } from "@testing-library/react";
import { createElement } from "react";
import { beforeEach, describe, expect, it } from "vitest";
import { useAppStore } from "@/store/app-store";
import { makeSettings } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { UpdateNotice } from "./update-notice";

let host: FakeHost;

beforeEach(() => {
  host = freshState();
  host.update = { version: "9.0.0", currentVersion: "1.0.0", date: null, body: null };
});

// Every start asked the update server before the first run had said that anything
// goes online.
describe("the update check at start", () => {
  it("waits for the agreement that names it, then offers the update", async () => {
    useAppStore.getState().setSettings(makeSettings({ eulaAccepted: false }));
    render(createElement(UpdateNotice));
    await act(async () => {});
    expect(host.updateChecks).toBe(0);
    expect(screen.queryByText(/v9\.0\.0/)).toBeNull();

    await act(async () => {
      useAppStore.getState().setSettings(makeSettings({ eulaAccepted: true }));
    });
    expect(host.updateChecks).toBe(1);
    expect(await screen.findByText(/v9\.0\.0/)).toBeTruthy();
  });

  it("asks nothing while the settings are not loaded", async () => {
    render(createElement(UpdateNotice));
    await act(async () => {});
    expect(host.updateChecks).toBe(0);
  });
});
