// Every screen's first content after a click on its tab, and the commands a page sends
// with when each was answered: what the speed flows and the screens benchmark time.

import type { Page, Request } from "playwright-core";

// A screen: the navigation button to click, the view button to click after it (the
// library's folders and stacks), and a test, run in the page, that its first content
// is on screen.
export interface Screen {
  name: string;
  tab: string;
  view?: string;
  shown: string;
}

// Texts of the page's functions: `decoded(css)` finds a decoded picture, `figure(label)`
// a statistic card's figure.
const kHelpers = `
  const decoded = (css) => [...document.querySelectorAll(css)].some((img) => img.complete && img.naturalWidth > 0);
  const figure = (label) => {
    const value = [...document.querySelectorAll("span.uppercase")].find((s) => s.textContent === label)?.nextElementSibling?.textContent ?? "";
    return value !== "" && value !== "—";
  };
`;

export const kScreens: Screen[] = [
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
export async function timeScreen(page: Page, screen: Screen): Promise<number> {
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

export interface Sent {
  command: string;
  sentAt: number;
  answeredAt: number | null;
}

// The commands a page sends, with their times from the log's zero (restart() moves it
// to now).
export interface CommandLog {
  sent: Sent[];
  restart(): void;
}

export function recordCommands(page: Page): CommandLog {
  let zero = Date.now();
  const sent: Sent[] = [];
  const open = new Map<Request, Sent>();
  page.on("request", (request) => {
    const command = /\/ipc\/([^/?]+)$/.exec(request.url())?.[1];
    if (!command) return;
    const entry = { command, sentAt: Date.now() - zero, answeredAt: null };
    sent.push(entry);
    open.set(request, entry);
  });
  const done = (request: Request) => {
    const entry = open.get(request);
    if (entry) entry.answeredAt = Date.now() - zero;
  };
  page.on("requestfinished", done);
  page.on("requestfailed", done);
  return {
    sent,
    restart: () => {
      zero = Date.now();
    },
  };
}

// The commands sent since the `first`, up to `until` ms, each with when it was sent and
// answered.
export function askedLine(sent: Sent[], first: number, until: number): string {
  return sent
    .slice(first)
    .filter((s) => s.sentAt <= until)
    .map((s) => `${s.command} ${s.sentAt}-${s.answeredAt ?? "…"}`)
    .join(", ");
}

// The screen chosen the moment a reloaded page shows its frame, while the page's own
// start-up commands still run: the milliseconds until its content showed, and a line
// with what the page had asked for by then.
export async function timeScreenAtStart(page: Page, log: CommandLog, screen: Screen): Promise<{ ms: number; line: string }> {
  log.restart();
  const reloaded = Date.now();
  const first = log.sent.length;
  await page.reload();
  await page.getByRole("navigation").waitFor();
  const clickedAt = Date.now() - reloaded;
  const ms = await timeScreen(page, screen);
  return { ms, line: `at start, ${screen.name} clicked at ${clickedAt} ms, shown ${ms.toFixed(0)} ms later; asked for: ${askedLine(log.sent, first, clickedAt + ms)}` };
}

export function burstLines(sent: Sent[]): string[] {
  return sent.map(
    (s) =>
      `  ${String(s.sentAt).padStart(6)} ms  ${s.command.padEnd(34)} answered ${s.answeredAt === null ? "never" : `${String(s.answeredAt).padStart(6)} ms (${s.answeredAt - s.sentAt} ms)`}`,
  );
}

// Waits until no command has been sent or answered for a second.
export async function untilQuiet(sent: Sent[]): Promise<void> {
  let last = "";
  for (let quiet = 0; quiet < 10; ) {
    await new Promise((done) => setTimeout(done, 100));
    const now = JSON.stringify(sent.map((s) => s.answeredAt));
    quiet = now === last && sent.every((s) => s.answeredAt !== null) ? quiet + 1 : 0;
    last = now;
  }
}
