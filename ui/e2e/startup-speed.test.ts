// Every screen opened on large generated catalogues (100,000 and 1,000,000 rows, or the
// SORVI_SPEED_ROWS of your choice, with places, scene labels, faces and some stacks), measured in Chromium against the
// real core: the commands the page sends as it starts, each with when it was sent and
// when it was answered; then each screen chosen the moment the page shows its frame,
// while those commands are still running, and chosen again once the page is quiet,
// each time until its first content is on screen. The figures are printed for the
// reader, never asserted: how fast a shared machine runs is not a property of the
// code. What is asserted is that every screen shows its content.

import { describe, it } from "vitest";
import { openApp, shot, type App } from "./harness/app";
import { addFigureRows } from "./harness/catalogue";
import { burstLines, kScreens, recordCommands, timeScreen, timeScreenAtStart, untilQuiet } from "./harness/screen-timing";
import { screensSuite } from "./harness/suite";

const kSizes = process.env.SORVI_SPEED_ROWS ? [Number(process.env.SORVI_SPEED_ROWS)] : [100_000, 1_000_000];
const suite = screensSuite();
const report = (line: string) => console.log(`[speed] ${line}`);

describe.each(kSizes)("every screen on %i rows", (kRows) => {
  const rows = kRows.toLocaleString("en-US");
  let app: App;

  it("shows its first content soon after a click, at start and later", { timeout: 1_800_000 }, async () => {
    app = await openApp(suite.browser, suite.cores, {
      library: suite.library.folder,
      prepare: (core) => addFigureRows(core.dataDir, kRows),
    });
    const { page } = app;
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
