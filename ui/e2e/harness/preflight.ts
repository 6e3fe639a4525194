// Run once before the browser suite: the program it drives must start and serve. A
// binary that is missing, cannot be executed, or ends or stays silent before serving
// fails the whole run here with the reason, instead of passing as skipped or failing
// every test one by one.

import { startCore, sorviBinary } from "./core-process";

const kServeWithinMs = 60_000;

export default async function preflight(): Promise<void> {
  const binary = sorviBinary();
  let timer: NodeJS.Timeout | undefined;
  const tooSlow = new Promise<never>((_, fail) => {
    timer = setTimeout(() => fail(new Error(`it printed no serving address within ${kServeWithinMs / 1000} s`)), kServeWithinMs);
  });
  const starting = startCore();
  try {
    const core = await Promise.race([starting, tooSlow]);
    await core.stop();
  } catch (error) {
    // A start that lost the race is ended once it serves, if it ever does.
    starting.then((core) => core.stop(), () => {});
    throw new Error(`the browser suite cannot run: ${binary} does not serve: ${(error as Error).message}`);
  } finally {
    clearTimeout(timer);
  }
}
