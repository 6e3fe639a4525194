// The library search on the kept libraries shaped like a real one (bench/shaped_library.h),
// in Chromium against the real core, as a user meets it: how long after Enter the grid
// shows the tiles of the first page of the matches (their pictures apart), and whether
// they came while the matches were still counted; then every match counted, for a rare
// word, a pattern with a wildcard and a common word; beside each, the sqlite3 shell
// counting the same matches with LIKE as the text search always did. Prints figures;
// asserts only that the matches and their count show.
//
//   cd ui && npx vitest run --config ../bench/browser/vitest.config.mjs search
//
// SORVI_BENCH_ROWS chooses the sizes (default "1000000").

import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { showTab } from "../../ui/e2e/harness/app";
import { openBrowser, type Browser } from "../../ui/e2e/harness/browser";
import type { RunningCore } from "../../ui/e2e/harness/core-process";
import { benchSizes, kPrinted } from "../../ui/e2e/harness/figures";
import { askedLine, untilQuiet } from "../../ui/e2e/harness/screen-timing";
import { serveShapedLibrary } from "./shaped-library";

const kWords = ["sauna", "IMG_12", "beach"];
const kTiles = '[data-testid="library-scroll"] [data-media-id]';

const likeCount = (word: string) =>
  `SELECT COUNT(*) FROM media_items WHERE (file_name LIKE '%${word}%' OR transcript LIKE '%${word}%' OR ` +
  `scene_tags LIKE '%${word}%' OR id IN (SELECT media_id FROM tags WHERE tag_key = 'sorvi_user' AND ` +
  `tag_value LIKE '%${word}%'))`;

let browser: Browser;
beforeAll(async () => {
  browser = await openBrowser();
});
afterAll(async () => {
  await browser?.close();
});

describe.each(benchSizes([1_000_000]))("the library search on the shaped library of %i items", (size) => {
  const rows = size.toLocaleString("en-US");
  let running: RunningCore | undefined;
  afterAll(async () => {
    await running?.stop();
  });

  it("shows a search's first page soon after Enter, every match counted", async () => {
    const { core, client, page, log } = await serveShapedLibrary(browser, size, (started) => {
      running = started;
    });
    const { sent } = log;
    await showTab(page, "Library");
    await untilQuiet(sent);
    const box = page.getByRole("searchbox", { name: "Search photos, people, places, moments…" });
    for (const word of kWords) {
      // The tiles shown before, which the first page of the matches replaces.
      const before = await page.evaluate((css) => [...document.querySelectorAll(css)].slice(0, 8).map((e) => e.getAttribute("data-media-id")).join(), kTiles);
      await box.fill(word);
      const first = sent.length;
      log.restart();
      const started = Date.now();
      await box.press("Enter");
      await page.waitForFunction(
        ({ css, before }) => {
          const shown = [...document.querySelectorAll(css)].slice(0, 8).map((e) => e.getAttribute("data-media-id")).join();
          return shown !== "" && shown !== before;
        },
        { css: kTiles, before },
        { polling: "raf", timeout: 120_000 },
      );
      const ms = Date.now() - started;
      // Whether the first page came before every match was counted.
      const counting = await page.getByText("Counting…", { exact: true }).count();
      const months = await client.invoke<{ count: number }[]>("get_media_months", { req: { filter: {}, search: { text: word, hits: [] } } });
      const count = months.reduce((sum, m) => sum + m.count, 0);
      expect(count).toBeGreaterThan(0);
      await page.getByText(new RegExp(`^${count.toLocaleString("en-US")} items$`)).first().waitFor();
      kPrinted.line(`search "${word}" in ${rows} items (${count} matches): first page ${ms} ms after Enter${counting > 0 ? ", still counting" : ""}; asked for: ${askedLine(sent, first, ms)}`);
      kPrinted.reference(core.dataDir, `counting the LIKE matches of "${word}"`, likeCount(word));
      await untilQuiet(sent);
    }
    await page.close();
  });
});
