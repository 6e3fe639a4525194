// Every screen opened on generated catalogues (with places, scene labels, faces and some
// stacks), in Chromium against the real core: the commands the page sends as it starts,
// each with when it was sent and when it was answered; then each screen chosen the moment
// the page shows its frame, while those commands are still running, and chosen again
// once the page is quiet, each time until its first content is on screen. What is
// asserted is that every screen shows its content. Run by the browser tests at a small
// size and by the browser benches on 100,000 and 1,000,000 rows, printing the figures.

import { describe, it } from "vitest";
import { openApp, shot, type App } from "../harness/app";
import { addFigureRows } from "../harness/catalogue";
import type { Figures } from "../harness/figures";
import { burstLines, kScreens, recordCommands, timeScreen, timeScreenAtStart, untilQuiet } from "../harness/screen-timing";
import { screensSuite } from "../harness/suite";

// Counts comparable to the home screen's first figures, for the reference.
const kStatsSql = `SELECT count(*), sum(media_type = 'video'), sum(face_count > 0), count(DISTINCT place_city), min(captured_at), max(captured_at)
  FROM media_items`;

export function everyScreenFlows(sizes: number[], figures: Figures): void {
  const suite = screensSuite();
  const report = figures.line;
  describe.each(sizes)("every screen on %i rows", (kRows) => {
    const rows = kRows.toLocaleString("en-US");
    let app: App;

    it("shows its first content soon after a click, at start and later", { timeout: 1_800_000 }, async () => {
      app = await openApp(suite.browser, suite.cores, {
        library: suite.library.folder,
        prepare: (core) => addFigureRows(core.dataDir, kRows),
      });
      const { page } = app;
      figures.reference(app.core.dataDir, `the library's figures, ${rows} rows`, kStatsSql);
      // The page's start, home screen shown: what it asks for and when each answer came.
      const log = recordCommands(page);
      const { sent } = log;
      await untilQuiet(sent);
      sent.length = 0;
      log.restart();
      await page.reload();
      await untilQuiet(sent);
      report(`start-up, ${rows} rows: ${sent.length} commands sent, the last answered ${Math.max(...sent.map((s) => s.answeredAt ?? 0))} ms after the page was asked for`);
      for (const line of burstLines(sent)) report(line);

      const atStart: string[] = [];
      for (const screen of kScreens) {
        const { ms, line } = await timeScreenAtStart(page, log, screen);
        atStart.push(`${screen.name} ${ms.toFixed(0)} ms`);
        report(line);
        await shot(page, `speed-start-${screen.name.toLowerCase()}`);
      }
      report(`at start, ${rows} rows: first content after the click on its tab: ${atStart.join(", ")}`);

      await page.reload();
      await page.getByRole("navigation").waitFor();
      await untilQuiet(sent);
      const later: string[] = [];
      for (const screen of kScreens) {
        // From another screen each time, the start long over.
        await page.getByRole("navigation").getByRole("button", { name: "Activity", exact: true }).click();
        await untilQuiet(sent);
        later.push(`${screen.name} ${(await timeScreen(page, screen)).toFixed(0)} ms`);
      }
      report(`later, ${rows} rows: first content after the click on its tab: ${later.join(", ")}`);
    });
  });
}
