// Run once before the browser suite: the program it drives must start and serve. A
// binary that is missing, cannot be executed, or ends or stays silent before serving
// fails the whole run here with the reason, instead of passing as skipped or failing
// every test one by one.

import { startCore, sorviBinary } from "./core-process";

const kServeWithinMs = 60_000;

export default async function preflight(): Promise<void> {
  const binary = sorviBinary();
  const tooSlow = new AbortController();
  const timer = setTimeout(() => tooSlow.abort(), kServeWithinMs);
  try {
    const core = await startCore({ signal: tooSlow.signal });
    await core.stop();
  } catch (error) {
    const reason = tooSlow.signal.aborted ? `it printed no serving address within ${kServeWithinMs / 1000} s` : (error as Error).message;
    throw new Error(`the browser suite cannot run: ${binary} does not serve: ${reason}`);
  } finally {
    clearTimeout(timer);
  }
}
