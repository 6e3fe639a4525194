// The Host of the running application: the core's loopback door on the page's own
// origin. Commands are POST /ipc/<command>, the shell's plugins POST /plugin/<plugin>/
// <action> (both answer 200 with JSON or 400 with the plain error text, and the
// failure's code in the header Sorvi-Error-Code when the core names it), events come
// over one server-sent event stream at /events, and local media load from /asset/.
// The session cookie set at launch authorises every request, so nothing here handles
// credentials.

import { CoreFailure } from "./core-failure";
import type { CoreEvent, DialogKind, Host, ReadWhen, Unlisten } from "./host";
import { kRememberedCommands, RememberedAnswers } from "./remembered-answers";
import type { ShellDialogClosed, ShellDialogOpened, UpdateInfo, UpdateProgress } from "@/types/records";

const kDialogTitle = "Sorvi";

// An aborted request closes its connection: the core sees its caller go and stops the
// call's reads. `remembered` keeps the answers of the commands the page asks whether
// they changed (remembered-answers.ts).
async function post<T>(
  path: string,
  args: Record<string, unknown>,
  signal?: AbortSignal,
  readWhen?: ReadWhen,
  remembered?: { answers: RememberedAnswers; command: string },
): Promise<T> {
  const body = JSON.stringify(args);
  const known = remembered?.answers.lookup(remembered.command, body) ?? null;
  let response: Response;
  try {
    response = await fetch(path, {
      method: "POST",
      headers: known ? { "Content-Type": "application/json", "If-None-Match": known.tag } : { "Content-Type": "application/json" },
      body,
      credentials: "same-origin",
      signal,
    });
  } catch (error) {
    throw error instanceof Error ? error.message : String(error);
  }
  if (response.status === 304 && known) {
    await readWhen?.();
    return known.value as T;
  }
  if (!response.ok) {
    const text = (await response.text().catch(() => "")) || `${response.status} ${response.statusText}`;
    const code = response.headers.get("Sorvi-Error-Code");
    throw code ? new CoreFailure(text, code) : text;
  }
  let value: T;
  if (!readWhen) {
    value = (await response.json()) as T;
  } else {
    // The body is taken off the connection at once, so that the browser's few
    // connections to the core stay free; only its reading waits.
    const text = await response.text();
    await readWhen();
    value = JSON.parse(text) as T;
  }
  remembered?.answers.keep(remembered.command, body, response.headers.get("ETag"), value);
  return value;
}

// One EventSource serves every subscription; it opens with the first listener and
// closes with the last, and reconnects by itself when the stream drops.
class EventStream {
  private source: EventSource | null = null;
  private count = 0;

  add<P>(event: string, handler: (event: CoreEvent<P>) => void): Unlisten {
    if (!this.source) this.source = new EventSource("/events");
    const source = this.source;
    const listener = (message: MessageEvent<string>) => {
      let payload: P;
      try {
        payload = JSON.parse(message.data) as P;
      } catch {
        return; // a payload that is no JSON carries nothing a handler could read
      }
      handler({ event, payload });
    };
    source.addEventListener(event, listener);
    this.count += 1;
    let removed = false;
    return () => {
      if (removed) return;
      removed = true;
      source.removeEventListener(event, listener);
      this.count -= 1;
      if (this.count === 0 && this.source === source) {
        source.close();
        this.source = null;
      }
    };
  }
}

// The shell's boxes the page asks for. Under `sorvi serve` the core shows them in the
// pages (POST /dialog/open answers at once, and the answer comes as
// "shell-dialog-closed"), so that no request stays open while a box waits: a browser
// opens only a few connections to one host, and boxes left waiting would take them all.
// The desktop window has no such route (404) and shows native boxes through the dialog
// plugin instead.
class PageBoxes {
  private inPage: boolean | null = null;

  constructor(private readonly events: EventStream) {}

  // The answer: true for OK and Yes; false for No, and for a box no one answered.
  async ask(text: string, kind: DialogKind, question: boolean): Promise<boolean> {
    if (this.inPage === false) return this.native(text, kind, question);
    // Listening first: the answer may come before the box's id does.
    const closings = new Map<number, boolean | null>();
    let wanted: number | null = null;
    let answered: (answer: boolean | null) => void = () => undefined;
    const closed = new Promise<boolean | null>((resolve) => (answered = resolve));
    const unlisten = this.events.add<ShellDialogClosed>("shell-dialog-closed", ({ payload }) => {
      if (payload.id === wanted) answered(payload.answer);
      else if (wanted === null) closings.set(payload.id, payload.answer);
    });
    try {
      const response = await fetch("/dialog/open", {
        method: "POST",
        headers: { "Content-Type": "application/json" },
        body: JSON.stringify({ title: kDialogTitle, message: text, kind, question }),
        credentials: "same-origin",
      });
      if (response.status === 404) {
        this.inPage = false;
        return this.native(text, kind, question);
      }
      if (!response.ok) throw (await response.text().catch(() => "")) || `${response.status} ${response.statusText}`;
      this.inPage = true;
      const opened = (await response.json()) as ShellDialogOpened;
      if (!opened.waiting) return opened.answer ?? false;
      wanted = opened.id;
      if (closings.has(opened.id)) return closings.get(opened.id) ?? false;
      return (await closed) ?? false;
    } finally {
      unlisten();
    }
  }

  private async native(text: string, kind: DialogKind, question: boolean): Promise<boolean> {
    const args = { title: kDialogTitle, message: text, kind };
    if (question) return (await post<boolean>("/plugin/dialog/confirm", args)) === true;
    await post<null>("/plugin/dialog/message", args);
    return true;
  }
}

export function createLoopbackHost(): Host {
  const events = new EventStream();
  const boxes = new PageBoxes(events);
  const answers = new RememberedAnswers();
  return {
    invoke: <T>(command: string, args: Record<string, unknown>, signal?: AbortSignal, readWhen?: ReadWhen) =>
      post<T>(
        `/ipc/${encodeURIComponent(command)}`,
        args,
        signal,
        readWhen,
        kRememberedCommands.has(command) ? { answers, command } : undefined,
      ),
    listen: (event, handler) => events.add(event, handler),
    assetUrl(path) {
      try {
        return `/asset/${encodeURIComponent(path)}`;
      } catch {
        return null; // a lone surrogate has no URL form
      }
    },
    message: async (text: string, kind: DialogKind) => {
      await boxes.ask(text, kind, false);
    },
    confirm: async (text: string, kind: DialogKind) => {
      try {
        return await boxes.ask(text, kind, true);
      } catch {
        return false;
      }
    },
    answerDialog: async (id: number, answer: boolean) => {
      await post<null>("/dialog/answer", { id, answer });
    },
    openUrl: async (url) => {
      await post<null>("/plugin/opener/open_url", { url });
    },
    openPath: async (path) => {
      await post<null>("/plugin/opener/open_path", { path });
    },
    checkUpdate: () => post<UpdateInfo | null>("/plugin/updater/check", {}),
    installUpdate: async (onProgress: (progress: UpdateProgress) => void) => {
      const unlisten = events.add<UpdateProgress>("updater-progress", (e) => onProgress(e.payload));
      try {
        await post<null>("/plugin/updater/install", {});
      } finally {
        unlisten();
      }
    },
    restart() {
      // The core restarts before it could answer, so the request never resolves.
      void post<null>("/plugin/process/restart", {}).catch(() => undefined);
    },
    storageGet(key) {
      try {
        return window.localStorage.getItem(key);
      } catch {
        return null;
      }
    },
    storageSet(key, value) {
      try {
        window.localStorage.setItem(key, value);
      } catch {
        // Storage refused (full or disabled): the preference is simply not remembered.
      }
    },
  };
}
