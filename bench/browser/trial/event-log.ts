// Every event a running core sends, kept from the moment the stream opens until the
// core stops, so a trial can ask afterwards what progress a long job showed and when
// it ended.

import type { CoreClient } from "../../../ui/e2e/harness/core-client";

export interface LoggedEvent {
  name: string;
  payload: Record<string, unknown>;
  at: number;
}

export class EventLog {
  readonly events: LoggedEvent[] = [];

  // Resolves once the stream is open.
  static async open(client: CoreClient): Promise<EventLog> {
    const log = new EventLog();
    await new Promise<void>((opened) => {
      client
        .waitForEvent(
          (event) => {
            log.events.push({ name: event.name, payload: event.payload as Record<string, unknown>, at: Date.now() });
            return false;
          },
          async () => opened(),
        )
        // The stream ends with the core.
        .catch(() => undefined);
    });
    return log;
  }

  named(name: string, sessionId?: string): LoggedEvent[] {
    return this.events.filter((e) => e.name === name && (sessionId === undefined || e.payload.sessionId === sessionId));
  }

  async until(test: () => boolean, what: string, timeoutMs = 30 * 60_000): Promise<void> {
    const deadline = Date.now() + timeoutMs;
    while (!test()) {
      if (Date.now() > deadline) throw new Error(`waited ${timeoutMs} ms for ${what}`);
      await new Promise((done) => setTimeout(done, 200));
    }
  }
}
