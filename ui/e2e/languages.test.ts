// The interface in other languages in Chromium against the real core: the language
// chosen in the settings as a user would, the document's language and direction
// following it, and the home and library screens shown in it, kept as screenshots.

import type { Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { gridTile, openApp, shot, showTab } from "./harness/app";
import { addGeneratedRows } from "./harness/catalogue";
import { runSql } from "./harness/people";
import { screensSuite } from "./harness/suite";

const suite = screensSuite();

interface Language {
  code: string;
  dir: "ltr" | "rtl";
  // The sidebar's names of the three screens the flow visits.
  home: string;
  library: string;
  settings: string;
  // The settings screen's label of its language list.
  appLanguage: string;
  // One heading of each screen.
  homeHeading: string;
  libraryHeading: string;
}

const kEnglish: Language = {
  code: "en",
  dir: "ltr",
  home: "Home",
  library: "Library",
  settings: "Settings",
  appLanguage: "App language",
  homeHeading: "Library health",
  libraryHeading: "Library",
};

const kLanguages: Language[] = [
  {
    code: "ru",
    dir: "ltr",
    home: "Главная",
    library: "Медиатека",
    settings: "Настройки",
    appLanguage: "Язык приложения",
    homeHeading: "Состояние медиатеки",
    libraryHeading: "Медиатека",
  },
  {
    code: "tr",
    dir: "ltr",
    home: "Ana sayfa",
    library: "Kitaplık",
    settings: "Ayarlar",
    appLanguage: "Uygulama dili",
    homeHeading: "Kitaplık sağlığı",
    libraryHeading: "Kitaplık",
  },
  {
    code: "ar",
    dir: "rtl",
    home: "الرئيسية",
    library: "المكتبة",
    settings: "الإعدادات",
    appLanguage: "لغة التطبيق",
    homeHeading: "صحة المكتبة",
    libraryHeading: "المكتبة",
  },
];

const box = (rect: { x: number; width: number } | null) => ({ right: rect ? rect.x + rect.width : Infinity });
const screen = (page: Page, name: string) => page.getByRole("region", { name, exact: true }).first();

// Picks the language from the settings screen's list, while the interface still
// speaks the one before it.
async function chooseLanguage(page: Page, from: Language, to: Language): Promise<void> {
  await showTab(page, from.settings);
  const settings = screen(page, from.settings);
  await settings.getByRole("heading", { name: from.settings, exact: true }).waitFor();
  await settings.getByLabel(from.appLanguage, { exact: true }).selectOption(to.code);
}

// Two photos of one moment, labelled and placed as enrichment would leave them.
const kBeachSql = `
UPDATE media_items SET scene_tags = '[{"label":"beach","score":0.8}]', place_city = 'Helsinki', place_country = 'Finland'
  WHERE file_name IN ('beach.jpg', 'sunset.jpg');
`;

describe("the interface languages", () => {
  it("write counts and dates in German under a browser set to English", async () => {
    const generated = 1100;
    const { page, client } = await openApp(suite.browser, suite.cores, {
      library: suite.library.folder,
      settings: { language: "de" },
      prepare: (core) => {
        addGeneratedRows(core.dataDir, generated);
        runSql(core.dataDir, kBeachSql);
      },
    });
    // The browser's own formatting is American English.
    expect(await page.evaluate(() => [navigator.language, (1100).toLocaleString()])).toEqual(["en-US", "1,100"]);
    const total = await client.invoke<number>("get_media_count");
    expect(total).toBe(suite.library.count + generated);

    await showTab(page, "Mediathek");
    const library = screen(page, "Mediathek");
    await library.getByText(`${new Intl.NumberFormat("de").format(total)} Elemente`, { exact: true }).waitFor();
    await shot(page, "language-de-library-english-browser");

    await showTab(page, "Erinnerungen");
    const beach = page.locator("[data-bucket-id='timeline:2024-05|beach']");
    await beach.getByText("20. Mai - 21. Mai 2024", { exact: true }).waitFor();
    await beach.scrollIntoViewIfNeeded();
    await shot(page, "language-de-memories-english-browser");
    await beach.getByRole("button").first().dblclick();
    const capsule = page.getByRole("dialog");
    // The newest moment first: the beach on Tuesday, 21 May 2024.
    await capsule.getByText("Dienstag, 21. Mai 2024", { exact: true }).first().waitFor();
    await shot(page, "language-de-capsule-english-browser");
  });


  it("switch from the settings and show the home and library screens in Russian, Turkish and Arabic", async () => {
    const { page, client } = await openApp(suite.browser, suite.cores, { library: suite.library.folder });
    const html = page.locator("html");
    expect([await html.getAttribute("lang"), await html.getAttribute("dir")]).toEqual(["en", "ltr"]);

    let current = kEnglish;
    for (const language of kLanguages) {
      await chooseLanguage(page, current, language);
      await expect.poll(() => html.getAttribute("lang")).toBe(language.code);
      expect(await html.getAttribute("dir")).toBe(language.dir);
      await expect.poll(async () => (await client.invoke<{ language: string }>("get_settings")).language).toBe(language.code);
      current = language;

      await showTab(page, language.home);
      const home = screen(page, language.home);
      await home.getByRole("heading", { name: language.homeHeading, exact: true }).waitFor();
      // The sidebar leads the line: on the left, or on the right in Arabic.
      const [nav, main] = await Promise.all([page.getByRole("navigation").boundingBox(), home.boundingBox()]);
      expect(nav!.x < main!.x ? "ltr" : "rtl").toBe(language.dir);
      await page.getByTestId("health-score").filter({ hasText: /^\d+$/ }).waitFor();
      await shot(page, `language-${language.code}-home`);

      await showTab(page, language.library);
      await screen(page, language.libraryHeading).getByRole("heading", { name: language.libraryHeading, exact: true, level: 1 }).waitFor();
      await gridTile(page, "sunset.jpg").waitFor();
      await shot(page, `language-${language.code}-library`);
      if (language.code === "ru") {
        // In the smallest window the longer Russian labels pushed the sort list past the screen's edge.
        await page.setViewportSize({ width: 960, height: 640 });
        const library = screen(page, language.libraryHeading);
        const sort = library.getByLabel("Сортировка");
        await expect.poll(async () => box(await sort.boundingBox()).right).toBeLessThanOrEqual(box(await library.boundingBox()).right);
        await shot(page, "language-ru-library-smallest-window");
        await page.setViewportSize({ width: 1440, height: 900 });
      }
    }

    // Back to English: the document reads left to right again.
    await chooseLanguage(page, current, kEnglish);
    await expect.poll(() => html.getAttribute("dir")).toBe("ltr");
    expect(await html.getAttribute("lang")).toBe("en");
  });
});
