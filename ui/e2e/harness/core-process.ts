// Starts the core's loopback door (`sorvi serve`) on a fresh data directory and a
// free port, and stops it again. The program path comes from SORVI_BIN (set by the
// build's test registration), else ../build/sorvi beside the front end.

import { spawn, type ChildProcess } from "node:child_process";
import { mkdtemp, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { createInterface } from "node:readline";

export const kServingLine = /Sorvi is serving at (http:\/\/127\.0\.0\.1:\d+)\/\?token=(\S+)/;

export function sorviBinary(): string {
  return process.env.SORVI_BIN ?? resolve(import.meta.dirname, "../../../build/sorvi");
}

export interface RunningCore {
  origin: string;
  launchUrl: string;
  dataDir: string;
  // The running program's process id, for the benchmarks that read its memory.
  pid(): number;
  // Every line the program printed so far (the headless dialogs print theirs).
  output(): string[];
  // Ends the program and starts it again on the same data directory; the origin and
  // launch URL change to the new process's.
  restart(): Promise<void>;
  stop(): Promise<void>;
}

export interface CoreOptions {
  // Variables for the program: SORVI_HEADLESS_FOLDER answers the folder picker,
  // SORVI_HEADLESS_CONFIRM the yes/no questions.
  env?: Record<string, string>;
  // A data directory to serve (kept when the core stops), so a test can start the
  // program again on what the first run left; a fresh one when absent.
  dataDir?: string;
}

// A home of its own for a child process, so nothing reaches the real home directory;
// an update endpoint, a model store and a geocoding service on a closed loopback port,
// and a host Python that does not exist, so neither the launch update check, the AI
// prefetch nor a place look-up ever leaves the machine.
export function privateEnv(root: string): NodeJS.ProcessEnv {
  return {
    ...process.env,
    SORVI_UPDATE_ENDPOINT: "http://127.0.0.1:1/{{target}}/{{arch}}/{{current_version}}",
    SORVI_MODEL_STORE: "https://127.0.0.1:1/models",
    SORVI_GEOCODER_URL: "https://127.0.0.1:1",
    SORVI_PYTHON: join(root, "no-python"),
    HOME: root,
    XDG_CONFIG_HOME: join(root, ".config"),
    XDG_CACHE_HOME: join(root, ".cache"),
    XDG_DATA_HOME: join(root, ".local/share"),
  };
}

function waitForExit(child: ChildProcess): Promise<void> {
  return new Promise((done) => {
    if (child.exitCode !== null || child.signalCode !== null) done();
    else child.once("exit", () => done());
  });
}

interface Serving {
  child: ChildProcess;
  origin: string;
  token: string;
}

// Runs `sorvi serve` on the data directory and resolves once it serves. The serving
// line is looked for on both streams; every line is kept for the message when the
// program ends without serving, and for the tests.
async function serve(root: string, dataDir: string, options: CoreOptions, lines: string[]): Promise<Serving> {
  const child = spawn(sorviBinary(), ["serve", "--data-dir", dataDir, "--port", "0"], {
    env: { ...privateEnv(root), ...options.env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  const serving = await new Promise<RegExpExecArray>((done, fail) => {
    for (const stream of [child.stdout!, child.stderr!]) {
      createInterface({ input: stream }).on("line", (line) => {
        lines.push(line);
        const match = kServingLine.exec(line);
        if (match) done(match);
      });
    }
    child.once("error", fail);
    child.once("exit", (code) => fail(new Error(`sorvi serve ended with ${code} before serving:\n${lines.join("\n")}`)));
  });
  return { child, origin: serving[1], token: serving[2] };
}

export async function startCore(options: CoreOptions = {}): Promise<RunningCore> {
  const root = await mkdtemp(join(tmpdir(), "sorvi-e2e-core-"));
  const dataDir = options.dataDir ?? join(root, "data");
  const lines: string[] = [];
  let current = await serve(root, dataDir, options, lines);
  const end = async () => {
    current.child.kill("SIGTERM");
    await waitForExit(current.child);
  };
  const core: RunningCore = {
    origin: current.origin,
    launchUrl: `${current.origin}/?token=${current.token}`,
    dataDir,
    pid: () => current.child.pid!,
    output: () => [...lines],
    restart: async () => {
      await end();
      current = await serve(root, dataDir, options, lines);
      core.origin = current.origin;
      core.launchUrl = `${current.origin}/?token=${current.token}`;
    },
    stop: async () => {
      await end();
      await rm(root, { recursive: true, force: true });
    },
  };
  return core;
}
