// The suite's runner pointed at a program that cannot serve: the run fails with the
// reason (never passes, never reports itself skipped), for each way the program can
// be unusable.

import { spawnSync } from "node:child_process";
import { chmod, mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";

const kUi = resolve(import.meta.dirname, "..");
let folder: string;

// Each case makes its program in the folder and returns its path.
const kBroken: { name: string; make: (dir: string) => Promise<string> }[] = [
  { name: "is missing", make: async (dir) => join(dir, "no-such-sorvi") },
  {
    name: "cannot be executed",
    make: async (dir) => {
      const path = join(dir, "plain-file");
      await writeFile(path, "#!/bin/sh\nexit 0\n");
      await chmod(path, 0o644);
      return path;
    },
  },
  { name: "exits at once with 1", make: (dir) => script(dir, "fails", "exit 1") },
  {
    name: "names serve in its usage but ends before serving",
    make: (dir) => script(dir, "quits", 'echo "usage: sorvi [serve | invoke COMMAND JSON]"\nexit 0'),
  },
];

async function script(dir: string, name: string, body: string): Promise<string> {
  const path = join(dir, name);
  await writeFile(path, `#!/bin/sh\n${body}\n`);
  await chmod(path, 0o755);
  return path;
}

// The runner's own environment, without the variables of the vitest running this test.
function runnerEnv(binary: string): NodeJS.ProcessEnv {
  const env = Object.fromEntries(Object.entries(process.env).filter(([key]) => !key.startsWith("VITEST")));
  return { ...env, SORVI_BIN: binary, SORVI_E2E_ARTIFACTS: join(folder, "artifacts") };
}

beforeAll(async () => {
  folder = await mkdtemp(join(tmpdir(), "sorvi-e2e-runner-"));
});
afterAll(async () => {
  await rm(folder, { recursive: true, force: true });
});

describe("the browser suite's runner", () => {
  it.each(kBroken)("fails with the reason when the program $name", { timeout: 120_000 }, async ({ make }) => {
    const binary = await make(folder);
    // One light file asked for: were the check missing, the run would not go through the
    // whole suite.
    const run = spawnSync(process.execPath, ["e2e/run-suite.mjs", "e2e/first-run.test.ts"], {
      cwd: kUi,
      env: runnerEnv(binary),
      encoding: "utf8",
      timeout: 110_000,
    });
    const output = `${run.stdout}${run.stderr}`;
    expect(run.status, output).not.toBe(0);
    expect(run.status, output).not.toBe(77);
    expect(output).toContain(`the browser suite cannot run: ${binary} does not serve`);
  });
});
