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

// "1 countries", "1 video(s)" and "1 days revisited": counts took one form for every number.
describe("counted texts", () => {
  beforeEach(() => {
    switchLanguage("en");
  });

  it.each([
    ["en", "placesExplorer.countriesCount", 1, "1 country"],
    ["en", "placesExplorer.countriesCount", 2, "2 countries"],
    ["en", "exportScreen.videosCount", 1, "1 video"],
    ["en", "placeRelive.daysRevisitedChip", 1, "1 day revisited"],
    ["en", "confirm.archiveDup", 1, "Move 1 file to Sorvi_Archive (under app data)? The library index will update."],
    ["fr", "placeRelive.daysRevisitedChip", 1, "1 jour revisité"],
    ["fr", "home.exportStep5Skipped", 0, "0 ignoré (règle de conflit)"],
    ["de", "exportScreen.videosCount", 1, "1 Video"],
    ["es", "placesExplorer.countriesCount", 1, "1 país"],
    ["sv", "libraryScreen.itemsCount", 1, "1 objekt"],
    ["pl", "people.photoCount", 1, "1 zdjęcie"],
    ["pl", "people.photoCount", 3, "3 zdjęcia"],
    ["pl", "people.photoCount", 12, "12 zdjęć"],
    ["pl", "people.photoCount", 22, "22 zdjęcia"],
    ["ru", "placesExplorer.countriesCount", 21, "21 страна"],
    ["ru", "placesExplorer.countriesCount", 3, "3 страны"],
    ["ru", "placesExplorer.countriesCount", 11, "11 стран"],
    ["ar", "placesExplorer.countriesCount", 1, "بلد واحد"],
    ["ar", "placesExplorer.countriesCount", 5, "5 بلدان"],
    ["ar", "placesExplorer.countriesCount", 11, "11 بلدًا"],
    ["ja", "placesExplorer.countriesCount", 1, "1か国"],
  ])("in %s, %s of %d reads %j", (language, key, count, want) => {
    switchLanguage(language);
    expect(t(key, { count })).toBe(want);
  });

  it("builds the map's header from counted parts", () => {
    switchLanguage("ru");
    const part = (key: string, count: number) => t(key, { count });
    expect(t("placesExplorer.headerStats", { countries: part("placesExplorer.countriesCount", 1), places: part("placesExplorer.placesCount", 2), km: "0" })).toBe(
      "1 страна · 2 места · 0 km",
    );
  });
});
