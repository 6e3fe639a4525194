import { describe, expect, it } from "vitest";
import { translate, type Resources } from "./translate";

const resources: Resources = {
  en: {
    details: {
      unidentifiedCount: "unidentified person",
      unidentifiedCount_plural: "unidentified persons",
      countOnly: "{{count}} file(s)",
    },
    settings: { title: "Settings", placesMapMode: { flat: "Flat map" } },
    greeting: { hello: "Hello {{name}}, {{name}}!" },
  },
  fr: {
    settings: { title: "Paramètres" },
    details: { unidentifiedCount: "personne non identifiée", unidentifiedCount_plural: "personnes non identifiées" },
  },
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
    [3, "fr", "personnes non identifiées"],
    [3, "pl", "unidentified persons"],
  ])("shows count %d in %s with the matching form", (count, language, want) => {
    expect(translate(resources, language, "details.unidentifiedCount", { count })).toBe(want);
  });

  it("only interpolates count for a key without a plural sibling", () => {
    expect(translate(resources, "en", "details.countOnly", { count: 3 })).toBe("3 file(s)");
    expect(translate(resources, "en", "details.countOnly", { count: 1 })).toBe("1 file(s)");
  });
});
