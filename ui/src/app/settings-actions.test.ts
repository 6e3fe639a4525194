import { beforeEach, describe, expect, it } from "vitest";
import { useAppStore } from "@/store/app-store";
import { makeSettings } from "@/testing/data";
import type { FakeHost } from "@/testing/fake-host";
import { freshState } from "@/testing/fresh-state";
import { changeLanguage, patchSettings } from "./settings-actions";

const app = () => useAppStore.getState();

let host: FakeHost;
beforeEach(() => {
  host = freshState();
  host.answer({ get_media_count: 0, get_media_filtered: [] });
});

describe("settings", () => {
  it("saves the whole merged object and stores it only after the save", async () => {
    host.answer({ save_settings: null });
    app().setSettings(makeSettings({ theme: "dark" }));
    expect(await patchSettings({ theme: "light" })).toBe(true);
    expect(host.callsOf("save_settings")).toEqual([{ settings: makeSettings({ theme: "light" }) }]);
    expect(app().settings?.theme).toBe("light");
  });

  it("leaves the stored settings and the language unchanged when saving fails", async () => {
    host.on("save_settings", () => {
      throw "database is locked";
    });
    app().setSettings(makeSettings());
    await changeLanguage("ar");
    expect(app().settings?.language).toBe("en");
    expect(document.documentElement.dir).toBe("ltr");
  });

  it("saves a normalised language and then turns the document right to left", async () => {
    host.answer({ save_settings: null });
    app().setSettings(makeSettings());
    await changeLanguage(" ar");
    expect(host.callsOf("save_settings")[0]).toEqual({ settings: makeSettings({ language: "ar" }) });
    expect(document.documentElement.dir).toBe("rtl");
  });

  // Two quick clicks: the second change was merged into the settings from before the
  // first was saved, and its save put the first change back.
  it("keeps both of two changes made before the first is saved", async () => {
    const saved: unknown[] = [];
    host.on("save_settings", async (args) => {
      await new Promise((resolve) => setTimeout(resolve, 5));
      saved.push(args.settings);
      return null;
    });
    app().setSettings(makeSettings({ theme: "dark", performanceMode: "balanced" }));
    const first = patchSettings({ theme: "light" });
    const second = patchSettings({ performanceMode: "fast" });
    expect(await Promise.all([first, second])).toEqual([true, true]);
    expect(saved.at(-1)).toEqual(makeSettings({ theme: "light", performanceMode: "fast" }));
    expect(app().settings).toEqual(makeSettings({ theme: "light", performanceMode: "fast" }));
  });

  it("does not carry a change whose save failed into the next one", async () => {
    let calls = 0;
    host.on("save_settings", () => {
      if (++calls === 1) throw "database is locked";
      return null;
    });
    app().setSettings(makeSettings({ theme: "dark", performanceMode: "balanced" }));
    const results = await Promise.all([patchSettings({ theme: "light" }), patchSettings({ performanceMode: "fast" })]);
    expect(results).toEqual([false, true]);
    expect(app().settings).toEqual(makeSettings({ theme: "dark", performanceMode: "fast" }));
  });

  it("saves nothing before the settings are loaded", async () => {
    expect(await patchSettings({ theme: "light" })).toBe(false);
    expect(host.calls).toEqual([]);
  });
});
