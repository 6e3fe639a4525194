import { beforeEach, describe, expect, it } from "vitest";
import { currentLanguage, switchLanguage, t } from "./i18n";
import { normalizeLanguage } from "./languages";

describe("normalizeLanguage", () => {
  it.each([
    ["de ", "de"],
    ["zh-Hans", "zh-Hans"],
    ["ar", "ar"],
    ["xx", "en"],
    ["", "en"],
    ["DE", "en"],
    [null, "en"],
    [undefined, "en"],
  ])("reads %j as %s", (code, want) => {
    expect(normalizeLanguage(code)).toBe(want);
  });
});

describe("switchLanguage", () => {
  beforeEach(() => {
    switchLanguage("en");
  });

  it("turns the document right to left for Arabic and back for any other language", () => {
    const root = document.documentElement;
    switchLanguage("ar");
    expect([root.lang, root.dir]).toEqual(["ar", "rtl"]);
    switchLanguage("fr");
    expect([root.lang, root.dir]).toEqual(["fr", "ltr"]);
  });

  it("falls back to English for an unknown stored code", () => {
    switchLanguage("ar");
    expect(switchLanguage("klingon")).toBe("en");
    expect(currentLanguage()).toBe("en");
    expect(document.documentElement.dir).toBe("ltr");
  });

  it("shows the chosen language's texts, with each language named in its own", () => {
    switchLanguage("pl");
    expect(t("settings.title")).toBe("Ustawienia");
    expect(t("languageNames.ar")).toBe("العربية");
  });
});
