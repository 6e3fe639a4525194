// The test's own side door to a running core: the same loopback protocol the page
// uses (session cookie from the launch token, POST /ipc/<command>, events on /events),
// for seeding a data directory before the page opens.

import type { RunningCore } from "./core-process";

export interface CoreEvent {
  name: string;
  payload: unknown;
}

export class CoreClient {
  private constructor(
    private readonly origin: string,
    private readonly cookie: string,
  ) {}

  static async connect(core: RunningCore): Promise<CoreClient> {
    const response = await fetch(core.launchUrl, { redirect: "manual" });
    const cookie = response.headers.getSetCookie().find((c) => c.startsWith("sorvi_session="));
    if (response.status !== 302 || !cookie) {
      throw new Error(`launch URL answered ${response.status} without a session cookie`);
    }
    return new CoreClient(core.origin, cookie.split(";")[0]);
  }

  async invoke<T>(command: string, args: Record<string, unknown> = {}): Promise<T> {
    const response = await fetch(`${this.origin}/ipc/${command}`, {
      method: "POST",
      headers: { "Content-Type": "application/json", Cookie: this.cookie },
      body: JSON.stringify(args),
    });
    if (!response.ok) throw new Error(`${command}: ${response.status} ${await response.text()}`);
    return (await response.json()) as T;
  }

  // Resolves with the first event that satisfies `accept`; run() starts what emits it
  // once the stream is open, so no event is missed.
  async waitForEvent(accept: (event: CoreEvent) => boolean, run: () => Promise<unknown>): Promise<CoreEvent> {
    const abort = new AbortController();
    const response = await fetch(`${this.origin}/events`, { headers: { Cookie: this.cookie }, signal: abort.signal });
    if (!response.ok || !response.body) throw new Error(`events answered ${response.status}`);
    const reader = response.body.pipeThrough(new TextDecoderStream()).getReader();
    await run();
    let buffer = "";
    try {
      for (;;) {
        const { value, done } = await reader.read();
        if (done) throw new Error("the event stream ended");
        buffer += value;
        let end: number;
        while ((end = buffer.indexOf("\n\n")) >= 0) {
          const block = buffer.slice(0, end);
          buffer = buffer.slice(end + 2);
          const name = /^event: ?(.*)$/m.exec(block)?.[1];
          const data = /^data: ?(.*)$/m.exec(block)?.[1];
          if (!name || data === undefined) continue;
          const event = { name, payload: JSON.parse(data) as unknown };
          if (accept(event)) return event;
        }
      }
    } finally {
      abort.abort();
    }
  }
}
