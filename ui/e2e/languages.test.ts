// The interface in other languages in Chromium against the real core: the language
// chosen in the settings as a user would, the document's language and direction
// following it, and the home and library screens shown in it, kept as screenshots; and
// in German and Japanese the words the screens use to say what they follow and leave
// out (the time screen's filter and undated items, a pinned place, a memory's type,
// the theme in use), a question of the shell asked in the page, and an undone run.

import type { Locator, Page } from "playwright-core";
import { describe, expect, it } from "vitest";
import { gridTile, openApp, shot, showTab } from "./harness/app";
import { addGeneratedRows } from "./harness/catalogue";
import { kScreensDatesSql } from "./harness/library";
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

// The words the screens use to say what they follow, what was undone and what a figure
// leaves out, in German and in Japanese.
interface ScreenWords {
  code: string;
  time: string;
  map: string;
  memories: string;
  settings: string;
  activity: string;
  filterNote: string;
  undated: string;
  span: string;
  pinnedPlace: string;
  memoryType: [string, string];
  glance: [string, string];
  restoreDefaults: string;
  no: string;
  undone: [string, string];
}

const kSpanDay = { day: "numeric", month: "short", year: "numeric", timeZone: "UTC" } as const;
const spanDay = (code: string, y: number, m: number, d: number) => new Intl.DateTimeFormat(code, kSpanDay).format(Date.UTC(y, m - 1, d, 12));

const kScreenWords: ScreenWords[] = [
  {
    code: "de",
    time: "Zeit",
    map: "Karte",
    memories: "Erinnerungen",
    settings: "Einstellungen",
    activity: "Aktivität",
    filterNote: "Mediathek-Filter aktiv: Ohne Bildschirmfotos, Scans und Referenzaufnahmen",
    undated: "1 Element hat kein Aufnahmedatum in seinen Metadaten und steht nicht im Kalender.",
    span: `Mediathek umfasst ${spanDay("de", 2022, 3, 3)} bis ${spanDay("de", 2024, 8, 2)} (Navigation begrenzt).`,
    pinnedPlace: "Markierter Ort",
    memoryType: ["Typ", "Erinnerung"],
    glance: ["Hell", "7 Dateien"],
    restoreDefaults: "Standardwerte wiederherstellen",
    no: "Nein",
    undone: ["Aufräumen rückgängig gemacht", "1 Datei aus dem Archiv zurückgelegt"],
  },
  {
    code: "ja",
    time: "時間",
    map: "マップ",
    memories: "思い出",
    settings: "設定",
    activity: "アクティビティ",
    filterNote: "ライブラリのフィルターを適用中: スクリーンショット、スキャン、資料用の写真を非表示",
    undated: "1 件はメタデータに撮影日がないため、カレンダーに表示されません。",
    span: `ライブラリの期間：${spanDay("ja", 2022, 3, 3)}～${spanDay("ja", 2024, 8, 2)}（この範囲内で移動できます）。`,
    pinnedPlace: "ピン留めした場所",
    memoryType: ["種類", "思い出"],
    glance: ["ライト", "7 件のファイル"],
    restoreDefaults: "既定値に戻す",
    no: "いいえ",
    undone: ["整理を取り消しました", "1 件のファイルをアーカイブから戻しました"],
  },
];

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


  it.each(kScreenWords)("say what the screens follow, leave out and undid in $code", async (words) => {
    const { page, client } = await openApp(suite.browser, suite.cores, {
      library: suite.library.folder,
      settings: { language: words.code, theme: "dark" },
      prepare: (core) => runSql(core.dataDir, kScreensDatesSql),
    });
    // The time screen names the library filter its counts follow, counts the photo
    // without a capture date, and writes the library's span in the language.
    await showTab(page, words.time);
    await page.getByTestId("time-filter-note").getByText(words.filterNote).waitFor();
    await page.getByTestId("calendar-undated").getByText(words.undated, { exact: true }).waitFor();
    await page.getByText(words.span, { exact: true }).waitFor();
    await shot(page, `language-${words.code}-time`);

    // The photo with a position and no place name is a pinned place, in the language.
    await showTab(page, words.map);
    await page.getByText(words.pinnedPlace, { exact: true }).first().waitFor({ timeout: 30_000 });
    await shot(page, `language-${words.code}-map`);

    // A month's memory names its type in the language.
    await showTab(page, words.memories);
    const type = page.getByText(words.memoryType[0], { exact: true }).first();
    await type.waitFor();
    await expect.poll(() => type.evaluate((dt) => dt.nextElementSibling?.textContent ?? "")).toBe(words.memoryType[1]);

    // The glance shows the light interface and the library's size in the language; a
    // question of the shell is asked in the page, in the language.
    await showTab(page, words.settings);
    for (const word of words.glance) await page.getByText(word, { exact: true }).first().waitFor();
    await page.getByRole("button", { name: words.restoreDefaults, exact: true }).click();
    const question = page.getByRole("alertdialog");
    await question.waitFor();
    await shot(page, `language-${words.code}-question`);
    await question.getByRole("button", { name: words.no, exact: true }).click();
    await question.waitFor({ state: "detached" });

    // An archive run undone reads as undone, saying what its undo did.
    await client.invoke("archive_media_paths", { paths: [suite.library.photos[4]], archiveParent: null });
    await client.invoke("undo_manifest", { manifestId: null });
    await page.reload();
    await showTab(page, words.activity);
    const entry = page.getByRole("button", { name: new RegExp(words.undone[0]) });
    await entry.waitFor();
    expect(await entry.textContent()).toContain(words.undone[1]);
    await shot(page, `language-${words.code}-activity-undone`);
  });

  // Search fields had fixed widths: their hints were cut beside the buttons of their row,
  // in French on four screens and in English on three.
  it("show every search field's hint whole in French, and keep it within the smallest window", async () => {
    const { page } = await openApp(suite.browser, suite.cores, { library: suite.library.folder, settings: { language: "fr" } });
    const hintCut = (field: Locator) =>
      field.evaluate((input: HTMLInputElement) => {
        const style = getComputedStyle(input);
        const measure = document.createElement("canvas").getContext("2d")!;
        measure.font = style.font;
        return measure.measureText(input.placeholder).width > input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight) + 1;
      });
    const kFields: [tab: string, hint: string][] = [
      ["Bibliothèque", "Rechercher des photos, des personnes, des lieux, des moments…"],
      ["Souvenirs", "Rechercher des lieux, des années, des moments…"],
      ["Export", "Rechercher des plans d’export, des préréglages, des destinations…"],
      ["Activité", "Rechercher dans l’activité…"],
    ];
    for (const [tab, hint] of kFields) {
      await showTab(page, tab);
      const field = page.getByPlaceholder(hint, { exact: true });
      await field.waitFor();
      expect(await hintCut(field), `${tab}: ${hint}`).toBe(false);
    }
    // In the smallest window a field may cut its hint, but never reaches past its screen.
    await page.setViewportSize({ width: 960, height: 640 });
    for (const [tab, hint] of kFields) {
      await showTab(page, tab);
      const field = page.getByPlaceholder(hint, { exact: true });
      await field.waitFor();
      const right = await field.evaluate((input) => {
        const main = input.closest("main")!.getBoundingClientRect();
        return Math.round(input.getBoundingClientRect().right - main.right);
      });
      expect(right, tab).toBeLessThanOrEqual(0);
    }
    await shot(page, "language-fr-search-fields-smallest-window");
    await page.setViewportSize({ width: 1440, height: 900 });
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
