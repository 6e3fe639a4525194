// Sorvi used as a person uses it, on a generated library of a few thousand real photos
// and videos (bench/browser/trial/trial-library.ts): the library scanned, then enriched
// on the synthetic models by the real worker scripts and onnxruntime, while a card of
// new photos is copied into a library folder and the watcher takes it in; every screen
// walked meanwhile in the browser in each language asked, and the answers compared with
// `sorvi invoke`. Prints what it saw: each screen's slowest answer while the work ran,
// progress shown, how soon the watcher counted the card, counts on each side (home's own
// figure in every language too), the card's dates and places, the duplicate groups judged
// against what the files really are, English left in the other languages, texts cut off
// or shortened, what does not read right to left in Arabic, and the page's console
// errors. Asserts nothing but that the work ends; the screenshots land in the trial
// folder for a person to look at.
//
//   cd ui && npx vitest run --config ../bench/browser/vitest.config.mjs real-use
//
// SORVI_TRIAL_DIR (default /tmp/sorvi-trial) holds the library, kept between runs, and
// each run's data directory and screenshots; SORVI_TRIAL_SIZE "events,perEvent,card"
// (default "50,40,300") its size; SORVI_TRIAL_LANGUAGES the languages walked, the first
// during the scan and the others during the enrichment ("all": every one, English first).

import { execFile, execFileSync } from "node:child_process";
import { existsSync, mkdirSync, rmSync, writeFileSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";
import { promisify } from "node:util";
import { afterAll, it } from "vitest";
import { openBrowser, type Browser } from "../../ui/e2e/harness/browser";
import { CoreClient } from "../../ui/e2e/harness/core-client";
import { privateEnv, sorviBinary, startCore, type RunningCore } from "../../ui/e2e/harness/core-process";
import { passFirstRun } from "../../ui/e2e/harness/seed";
import { kLanguageCodes } from "../../ui/src/lib/i18n/languages";
import { EventLog } from "./trial/event-log";
import { shownFigure, text } from "./trial/page-checks";
import { recordWallClock, walkScreens, type ScreenVisit } from "./trial/screen-walk";
import { makeTrialLibrary, type TrialLibrary } from "./trial/trial-library";

const run = promisify(execFile);
const repo = resolve(import.meta.dirname, "../..");
const base = process.env.SORVI_TRIAL_DIR ?? "/tmp/sorvi-trial";
const [events, perEvent, cardPhotos] = (process.env.SORVI_TRIAL_SIZE ?? "50,40,300").split(",").map(Number);
const asked = process.env.SORVI_TRIAL_LANGUAGES ?? "en,de,ja";
const languages = asked === "all" ? [...kLanguageCodes] : asked.split(",");
const shots = join(base, "screens");
const report = (line: string) => console.log(`[trial] ${line}`);

interface MediaRow {
  id: number;
  filePath: string;
  capturedAt: string | null;
  gpsLat: number | null;
  gpsLon: number | null;
}
interface Group {
  items: MediaRow[];
  reason: string;
  confidence: string;
}

// The library, made once per size and kept.
async function library(): Promise<TrialLibrary> {
  const made = join(base, `library-${events}-${perEvent}-${cardPhotos}.json`);
  if (existsSync(made)) return JSON.parse(readFileSync(made, "utf8")) as TrialLibrary;
  rmSync(join(base, "library"), { recursive: true, force: true });
  rmSync(join(base, "card"), { recursive: true, force: true });
  const started = Date.now();
  const trial = await makeTrialLibrary(base, { events, perEvent, cardPhotos });
  writeFileSync(made, JSON.stringify(trial));
  report(`library made in ${((Date.now() - started) / 1000).toFixed(0)} s: ${trial.files} files and a card of ${trial.cardPhotos.length}`);
  return trial;
}

// The data directory with the synthetic models in place, and the worker packages
// installed from the wheels the setup fetched, so nothing is downloaded.
function dataDirWithModels(): string {
  const dataDir = join(base, "data");
  rmSync(dataDir, { recursive: true, force: true });
  mkdirSync(dataDir, { recursive: true });
  execFileSync(join(repo, ".cache/workers-venv/bin/python"), [join(repo, "workers/tests/make_synthetic_models.py"), dataDir]);
  return dataDir;
}

async function invoke<T>(dataDir: string, command: string, args: object = {}): Promise<{ value: T; ms: number }> {
  const started = Date.now();
  const { stdout } = await run(sorviBinary(), ["invoke", "--data-dir", dataDir, command, JSON.stringify(args)], {
    env: privateEnv(join(base, "home")),
    maxBuffer: 256 << 20,
  });
  return { value: JSON.parse(stdout) as T, ms: Date.now() - started };
}

function visitLines(language: string, during: string, visits: ScreenVisit[]): void {
  // Per screen: painted after the click, and the slowest answer to what it asked for in
  // its first moments (none asked: "-").
  const answer = (v: ScreenVisit) => (v.commands.length ? `${v.slowestMs} ms${v.slowestMs > 300 ? ` (${v.slowestCommand})` : ""}` : "-");
  report(`${language}, ${during}: screen painted / slowest answer: ${visits.map((v) => `${v.screen} ${v.paintedMs} / ${answer(v)}`).join(", ")}`);
  for (const v of visits) {
    if (v.untranslated.length) report(`  ${language} ${v.screen}: in English: ${v.untranslated.map((t) => JSON.stringify(t)).join(", ")}`);
    if (v.clipped.length) report(`  ${language} ${v.screen}: cut off: ${v.clipped.map((t) => JSON.stringify(t)).join(", ")}`);
    if (v.shortened.length) report(`  ${language} ${v.screen}: shortened: ${v.shortened.map((t) => JSON.stringify(t)).join(", ")}`);
    if (v.wrongWay.length) report(`  ${language} ${v.screen}: not right to left: ${v.wrongWay.slice(0, 8).map((t) => JSON.stringify(t)).join(", ")}`);
  }
}

let browser: Browser | undefined;
let core: RunningCore | undefined;
let log: EventLog | undefined;
afterAll(async () => {
  await browser?.close();
  await core?.stop();
});

it("a library scanned, enriched and added to from a card while every screen is used", async () => {
  const trial = await library();
  // The card a run before copied in goes: the library is kept between runs.
  const cardFolder = join(trial.root, "Card 2025-06");
  rmSync(cardFolder, { recursive: true, force: true });
  mkdirSync(join(base, "home"), { recursive: true });
  core = await startCore({
    dataDir: dataDirWithModels(),
    env: {
      SORVI_PYTHON: "/usr/bin/python3",
      PIP_NO_INDEX: "1",
      PIP_FIND_LINKS: join(repo, ".cache/wheels"),
    },
  });
  const client = await CoreClient.connect(core);
  log = await EventLog.open(client);
  await passFirstRun(client);
  browser = await openBrowser();
  const page = await browser.context.newPage();
  const consoleErrors: string[] = [];
  page.on("console", (m) => {
    if (m.type() === "error") consoleErrors.push(m.text().slice(0, 300));
  });
  page.on("pageerror", (e) => consoleErrors.push(`page error: ${e.message.slice(0, 300)}`));
  page.on("response", async (r) => {
    if (r.status() >= 400) consoleErrors.push(`${r.status()} ${r.url().replace(/token=[^&]+/, "token=…")}: ${(await r.text().catch(() => "")).slice(0, 200)} (sent ${r.request().postData()?.slice(0, 200) ?? ""})`);
  });
  const commands = recordWallClock(page);
  await page.goto(core.launchUrl);
  await page.getByRole("navigation").waitFor();

  // The scan, with every screen walked while it runs.
  const scanSession = "trial-scan";
  await client.invoke("add_library_folder", { path: trial.root });
  const scanStarted = Date.now();
  await client.invoke("start_scan", { paths: [trial.root], sessionId: scanSession });
  visitLines("en", "while the scan runs", await walkScreens(page, commands, "en", shots));
  await log.until(() => log!.named("scan-done", scanSession).length > 0, "the scan");
  const scanMs = Date.now() - scanStarted;
  const progress = log.named("scan-progress", scanSession);
  report(`scan of ${trial.files} files: ${scanMs} ms, ${progress.length} progress events, the last ${JSON.stringify(progress.at(-1)?.payload)}`);
  report(`scan-done: ${JSON.stringify(log.named("scan-done", scanSession)[0].payload)}`);

  // The enrichment, and the card copied in while it runs.
  const enrichSession = "trial-enrich";
  await client.invoke("start_library_enrichment", { sessionId: enrichSession, mode: null });
  const enrichStarted = Date.now();
  await client.invoke("save_settings", { settings: { ...(await client.invoke<Record<string, unknown>>("get_settings")), language: languages[1] ?? "de" } });
  await page.reload();
  await page.getByRole("navigation").waitFor();
  // The catalogue's count, sampled while the watcher takes the card in.
  const expected = trial.files + trial.cardPhotos.length;
  const counted: { at: number; count: number }[] = [];
  let sampling = true;
  const sampler = (async () => {
    while (sampling) {
      counted.push({ at: Date.now(), count: (await client.invoke<number>("get_media_count")) ?? 0 });
      await new Promise((done) => setTimeout(done, 1_000));
    }
  })();
  const copyStarted = Date.now();
  let copiedAt = 0;
  const copying = run("cp", ["-r", trial.card, cardFolder]).then(() => (copiedAt = Date.now()));
  for (const language of languages.slice(1)) {
    await client.invoke("save_settings", { settings: { ...(await client.invoke<Record<string, unknown>>("get_settings")), language } });
    await page.reload();
    await page.getByRole("navigation").waitFor();
    const visits = await walkScreens(page, commands, language, shots);
    visitLines(language, "while the enrichment runs and the card is copied in", visits);
    const shown = visits.find((v) => v.screen === "home")?.shownCount;
    report(`  ${language} home: ${shown} items shown; get_media_count now ${await client.invoke<number>("get_media_count")}`);
  }
  await copying;
  report(`the card of ${trial.cardPhotos.length} copied in ${copiedAt - copyStarted} ms, ${copyStarted - enrichStarted} ms after the enrichment started`);
  await log.until(() => log!.named("enrichment-done", enrichSession).length > 0, "the enrichment");
  const enrichProgress = log.named("enrichment-progress", enrichSession);
  report(`enrichment: ${Date.now() - enrichStarted} ms, ${enrichProgress.length} progress events; done: ${JSON.stringify(log.named("enrichment-done", enrichSession)[0].payload)}`);

  // The card's photos, each with the date and position exiftool wrote.
  const cardDone = Date.now();
  for (let count = 0; count < expected && Date.now() - cardDone < 120_000; ) {
    count = (await client.invoke<number>("get_media_count")) ?? 0;
    if (count < expected) await new Promise((done) => setTimeout(done, 500));
  }
  sampling = false;
  await sampler;
  const firstRise = counted.find((c) => c.count > trial.files);
  const allIn = counted.find((c) => c.count >= expected);
  report(
    `watcher: the first card photo counted ${firstRise ? `${firstRise.at - copyStarted} ms` : "never"} after the copy began, all ${allIn ? `${allIn.at - copiedAt} ms after it ended` : `not within the wait (last count ${counted.at(-1)?.count})`}; counts seen: ${counted.filter((_, i) => i % 10 === 0).map((c) => c.count).join(" ")}`,
  );
  const rows = (await invoke<MediaRow[]>(core.dataDir, "get_media_items", { offset: 0, limit: 100_000, sortBy: "captured_at", ascending: true })).value;
  const byPath = new Map(rows.map((r) => [r.filePath, r]));
  const cardWrong: string[] = [];
  for (const photo of trial.cardPhotos) {
    const path = photo.path.replace(trial.card, cardFolder);
    const row = byPath.get(path);
    const taken = photo.taken.replace(/^(\d+):(\d+):(\d+) /, "$1-$2-$3T");
    if (!row) cardWrong.push(`${path}: no row`);
    else if (!row.capturedAt?.startsWith(taken)) cardWrong.push(`${path}: taken ${taken}, catalogued ${row.capturedAt}`);
    else if (Math.abs((row.gpsLat ?? 0) - photo.gps!.lat) > 1e-4 || Math.abs((row.gpsLon ?? 0) - photo.gps!.lon) > 1e-4)
      cardWrong.push(`${path}: at ${photo.gps!.lat},${photo.gps!.lon}, catalogued ${row.gpsLat},${row.gpsLon}`);
  }
  report(`card: ${trial.cardPhotos.length - cardWrong.length} of ${trial.cardPhotos.length} photos catalogued with their dates and places${cardWrong.length ? `; wrong: ${cardWrong.slice(0, 5).join("; ")}` : ""}`);

  // Counts: the home screen's figures, the page's command and the command-line door.
  const served = await client.invoke<{ mediaCount: number; photoCount: number; videoCount: number; duplicateExtraFiles: number }>("home_stats");
  const fromCli = await invoke<{ mediaCount: number; duplicateExtraFiles: number }>(core.dataDir, "home_stats");
  const countCli = await invoke<number>(core.dataDir, "get_media_count");
  const shownAtEnd: string[] = [];
  for (const language of languages) {
    await client.invoke("save_settings", { settings: { ...(await client.invoke<Record<string, unknown>>("get_settings")), language } });
    await page.reload();
    await page.getByRole("navigation").getByRole("button").first().click();
    await page.waitForTimeout(500);
    const shown = await shownFigure(page, text(language, "home.statMediaFound"));
    if (shown !== countCli.value) shownAtEnd.push(`${language} ${shown}`);
  }
  report(`home's count once the work ended: ${shownAtEnd.length ? `differs from invoke in ${shownAtEnd.join(", ")}` : `${countCli.value} in every language`}`);
  report(`counts: files made ${expected}; home_stats served ${served.mediaCount} (${served.photoCount} photos, ${served.videoCount} videos), by invoke ${fromCli.value.mediaCount} in ${fromCli.ms} ms; get_media_count by invoke ${countCli.value}; duplicate extra files ${served.duplicateExtraFiles} / ${fromCli.value.duplicateExtraFiles}`);

  // The duplicates offered, judged against what the files are.
  const groups = (await invoke<Group[]>(core.dataDir, "get_duplicate_groups", { nearThreshold: 10 })).value;
  const textPages = new Set(trial.textPages);
  const copyOf = new Map(trial.backupCopies.map(([o, c]) => [c, o]));
  const editOf = new Map(trial.edits.map(([o, e]) => [e, o]));
  let pagesTogether = 0;
  let copiesFound = 0;
  let editsWithOriginal = 0;
  const strangers: string[] = [];
  for (const group of groups) {
    const paths = group.items.map((i) => i.filePath);
    const pages = paths.filter((p) => textPages.has(p)).length;
    if (pages > 1) pagesTogether += 1;
    for (const p of paths) {
      if (copyOf.has(p) && paths.includes(copyOf.get(p)!)) copiesFound += 1;
      if (editOf.has(p) && paths.includes(editOf.get(p)!)) editsWithOriginal += 1;
    }
    const folders = new Set(paths.map((p) => p.replace(/\/[^/]*$/, "").replace("/Backup/old laptop", "")));
    if (pages === 0 && folders.size > 1 && !paths.some((p) => copyOf.has(p))) strangers.push(`${group.reason}/${group.confidence}: ${paths.map((p) => p.slice(trial.root.length)).join(" | ")}`);
  }
  report(`duplicates: ${groups.length} groups; ${copiesFound} of ${trial.backupCopies.length} backup copies beside their original; ${pagesTogether} groups of different text pages; ${editsWithOriginal} of ${trial.edits.length} edits grouped with their original; groups across folders that are no backup copy: ${strangers.length}`);
  for (const s of strangers.slice(0, 5)) report(`  ${s}`);

  report(`console errors: ${consoleErrors.length}`);
  for (const e of [...new Set(consoleErrors)].slice(0, 20)) report(`  ${e}`);
  report(`screenshots in ${shots}`);
});
