import { describe, expect, it } from "vitest";
import { translate, type Resources } from "./translate";

const resources: Resources = {
  en: {
    details: {
      unidentifiedCount_one: "unidentified person",
      unidentifiedCount_other: "unidentified persons",
      countOnly: "{{count}} selected",
    },
    map: { countries_one: "{{count}} country", countries_other: "{{count}} countries" },
    settings: { title: "Settings", placesMapMode: { flat: "Flat map" } },
    greeting: { hello: "Hello {{name}}, {{name}}!" },
  },
  fr: {
    settings: { title: "Paramètres" },
    details: { unidentifiedCount_one: "personne non identifiée", unidentifiedCount_other: "personnes non identifiées" },
  },
  ru: { map: { countries_one: "{{count}} страна", countries_few: "{{count}} страны", countries_many: "{{count}} стран" } },
  ja: { map: { countries_other: "{{count}}か国" } },
  pl: { settings: {} },
};

describe("translate", () => {
  it.each([
    ["the current language's text", "fr", "settings.title", {}, "Paramètres"],
    ["English for a key the language lacks", "pl", "settings.title", {}, "Settings"],
    ["English for a language with no resource", "ja", "settings.title", {}, "Settings"],
    ["a nested key", "fr", "settings.placesMapMode.flat", {}, "Flat map"],
    ["the default value for a key no language has", "fr", "aiPrefetch.preparing", { defaultValue: "Preparing on-device AI…" }, "Preparing on-device AI…"],
    ["the key itself without a default", "en", "missing.key", {}, "missing.key"],
    ["a namespace asked as a text gives the key", "en", "settings", {}, "settings"],
    ["every placeholder filled", "en", "greeting.hello", { name: "Aino" }, "Hello Aino, Aino!"],
    ["a missing value leaves its placeholder", "en", "greeting.hello", {}, "Hello {{name}}, {{name}}!"],
    ["markup inserted as given, not interpreted", "en", "greeting.hello", { name: "<b>x</b>" }, "Hello <b>x</b>, <b>x</b>!"],
  ])("gives %s", (_name, language, key, values, want) => {
    expect(translate(resources, language, key, values)).toBe(want);
  });

  it.each([
    [1, "en", "unidentified person"],
    [3, "en", "unidentified persons"],
    [0, "en", "unidentified persons"],
    [1, "fr", "personne non identifiée"],
    [0, "fr", "personne non identifiée"],
    [3, "fr", "personnes non identifiées"],
    [3, "pl", "unidentified persons"],
  ])("shows count %d in %s with the matching form", (count, language, want) => {
    expect(translate(resources, language, "details.unidentifiedCount", { count })).toBe(want);
  });

  it.each([
    ["English one", "en", 1, "1 country"],
    ["English other", "en", 2, "2 countries"],
    ["Russian one, also for 21", "ru", 21, "21 страна"],
    ["Russian few", "ru", 3, "3 страны"],
    ["Russian many", "ru", 11, "11 стран"],
    ["Japanese, one form for every count", "ja", 1, "1か国"],
    ["a count formatted with grouping", "en", "1,201", "1,201 countries"],
    ["a count formatted with Arabic digits", "ru", "٢١", "٢١ страна"],
    ["a numeric count with the runtime locale's grouping", "en", 1201, "1,201 countries"],
    ["English forms for a language without the key", "pl", 1, "1 country"],
  ])("picks the %s form", (_name, language, count, want) => {
    expect(translate(resources, language, "map.countries", { count })).toBe(want);
  });

  it("only interpolates count for a key without plural forms", () => {
    expect(translate(resources, "en", "details.countOnly", { count: 3 })).toBe("3 selected");
    expect(translate(resources, "en", "details.countOnly", { count: 1 })).toBe("1 selected");
  });
});
