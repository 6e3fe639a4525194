// Every screen opened on generated catalogues (with places, scene labels, faces and some
// stacks), in Chromium against the real core: the commands the page sends as it starts,
// each with when it was sent and when it was answered; then each screen chosen the moment
// the page shows its frame, while those commands are still running, and chosen again
// once the page is quiet, each time until its first content is on screen. What is
// asserted is that every screen shows its content. Run by the browser tests at a small
// size and by the browser benches on 100,000 and 1,000,000 rows, printing the figures.

import type { Page, Request } from "playwright-core";
import { describe, it } from "vitest";
import { openApp, shot, type App } from "../harness/app";
import { addFigureRows } from "../harness/catalogue";
import type { Figures } from "../harness/figures";
import { screensSuite } from "../harness/suite";

// A screen: the navigation button to click, the view button to click after it (the
// library's folders and stacks), and a test, run in the page, that its first content
// is on screen.
interface Screen {
  name: string;
  tab: string;
  view?: string;
  shown: string;
}

// Counts comparable to the home screen's first figures, for the reference.
const kStatsSql = `SELECT count(*), sum(media_type = 'video'), sum(face_count > 0), count(DISTINCT place_city), min(captured_at), max(captured_at)
  FROM media_items`;

// Texts of the page's functions: `decoded(css)` finds a decoded picture, `figure(label)`
// a statistic card's figure.
const kHelpers = `
  const decoded = (css) => [...document.querySelectorAll(css)].some((img) => img.complete && img.naturalWidth > 0);
  const figure = (label) => {
    const value = [...document.querySelectorAll("span.uppercase")].find((s) => s.textContent === label)?.nextElementSibling?.textContent ?? "";
    return value !== "" && value !== "—";
  };
`;

const kScreens: Screen[] = [
  { name: "Home", tab: "Home", shown: `figure("Photos & videos found")` },
  { name: "Library", tab: "Library", shown: `decoded('[data-testid="library-scroll"] [data-media-id] img')` },
  { name: "Folders", tab: "Library", view: "Folders", shown: `decoded("button[aria-label] .grid-rows-2 img")` },
  {
    name: "Stacks",
    tab: "Library",
    view: "Stacks",
    shown: `document.querySelector('section[aria-label="Stacks"]') !== null`,
  },
  { name: "Time", tab: "Time", shown: `decoded('[data-testid="time-period-scroll"] [data-media-id] img')` },
  { name: "Memories", tab: "Memories", shown: `figure("Moments found") && decoded("[data-bucket-id] img")` },
  { name: "People", tab: "People", shown: `figure("Photos with faces")` },
  { name: "Map", tab: "Map", shown: `document.querySelector('[data-testid="flat-map"] [data-pin-id]') !== null` },
];

// Clicks the screen's buttons at once and resolves with the milliseconds from the first
// click until its content shows, two frames painted after.
async function timeScreen(page: Page, screen: Screen): Promise<number> {
  return page.evaluate(
    async ({ tab, view, shown, helpers }) => {
      const frame = () => new Promise((done) => requestAnimationFrame(() => done(null)));
      const isShown = new Function(`${helpers}; return ${shown};`) as () => boolean;
      const press = (within: string, name: string) =>
        ([...document.querySelectorAll<HTMLButtonElement>(`${within} button`)].find((b) => b.textContent?.trim() === name) ?? null)?.click();
      const start = performance.now();
      press("nav", tab);
      if (view) {
        for (let tries = 0; tries < 600 && ![...document.querySelectorAll("main button")].some((b) => b.textContent?.trim() === view); tries += 1) await frame();
        press("main", view);
      }
      const deadline = start + 120_000;
      while (!isShown() && performance.now() < deadline) await frame();
      if (!isShown()) throw new Error(`nothing shown on the screen in two minutes`);
      await frame();
      await frame();
      return performance.now() - start;
    },
    { tab: screen.tab, view: screen.view ?? null, shown: screen.shown, helpers: kHelpers },
  );
}

interface Sent {
  command: string;
  sentAt: number;
  answeredAt: number | null;
}

// The commands the page sends from now on, with their times from `zero` (Date.now()).
function recordCommands(page: Page, zero: () => number): Sent[] {
  const sent: Sent[] = [];
  const open = new Map<Request, Sent>();
  page.on("request", (request) => {
    const command = /\/ipc\/([^/?]+)$/.exec(request.url())?.[1];
    if (!command) return;
    const entry = { command, sentAt: Date.now() - zero(), answeredAt: null };
    sent.push(entry);
    open.set(request, entry);
  });
  const done = (request: Request) => {
    const entry = open.get(request);
    if (entry) entry.answeredAt = Date.now() - zero();
  };
  page.on("requestfinished", done);
  page.on("requestfailed", done);
  return sent;
}

function burstLines(sent: Sent[]): string[] {
  return sent.map(
    (s) =>
      `  ${String(s.sentAt).padStart(6)} ms  ${s.command.padEnd(34)} answered ${s.answeredAt === null ? "never" : `${String(s.answeredAt).padStart(6)} ms (${s.answeredAt - s.sentAt} ms)`}`,
  );
}

// Waits until no command has been sent or answered for a second.
async function untilQuiet(sent: Sent[]): Promise<void> {
  let last = "";
  for (let quiet = 0; quiet < 10; ) {
    await new Promise((done) => setTimeout(done, 100));
    const now = JSON.stringify(sent.map((s) => s.answeredAt));
    quiet = now === last && sent.every((s) => s.answeredAt !== null) ? quiet + 1 : 0;
    last = now;
  }
}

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
      let zero = Date.now();
      const sent = recordCommands(page, () => zero);
      await untilQuiet(sent);
      sent.length = 0;
      zero = Date.now();
      await page.reload();
      await untilQuiet(sent);
      report(`start-up, ${rows} rows: ${sent.length} commands sent, the last answered ${Math.max(...sent.map((s) => s.answeredAt ?? 0))} ms after the page was asked for`);
      for (const line of burstLines(sent)) report(line);

      const atStart: string[] = [];
      for (const screen of kScreens) {
        zero = Date.now();
        const first = sent.length;
        await page.reload();
        await page.getByRole("navigation").waitFor();
        const clickedAt = Date.now() - zero;
        const ms = await timeScreen(page, screen);
        atStart.push(`${screen.name} ${ms.toFixed(0)} ms`);
        // What the page had asked for by the time the screen showed, and when each came.
        const asked = sent.slice(first).filter((s) => s.sentAt <= clickedAt + ms);
        report(
          `at start, ${screen.name} clicked at ${clickedAt} ms, shown ${ms.toFixed(0)} ms later; asked for: ` +
            asked.map((s) => `${s.command} ${s.sentAt}-${s.answeredAt ?? "…"}`).join(", "),
        );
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
