// The Host of the running application: the core's loopback door on the page's own
// origin. Commands are POST /ipc/<command>, the shell's plugins POST /plugin/<plugin>/
// <action> (both answer 200 with JSON or 400 with the plain error text, and the
// failure's code in the header Sorvi-Error-Code when the core names it), events come
// over one server-sent event stream at /events, and local media load from /asset/.
// The session cookie set at launch authorises every request, so nothing here handles
// credentials.

import { CoreFailure } from "./core-failure";
import type { CoreEvent, DialogKind, Host, Unlisten } from "./host";
import type { UpdateInfo, UpdateProgress } from "@/types/records";

const kDialogTitle = "Sorvi";

async function post<T>(path: string, args: Record<string, unknown>): Promise<T> {
  let response: Response;
  try {
    response = await fetch(path, {
      method: "POST",
      headers: { "Content-Type": "application/json" },
      body: JSON.stringify(args),
      credentials: "same-origin",
    });
  } catch (error) {
    throw error instanceof Error ? error.message : String(error);
  }
  if (!response.ok) {
    const text = (await response.text().catch(() => "")) || `${response.status} ${response.statusText}`;
    const code = response.headers.get("Sorvi-Error-Code");
    throw code ? new CoreFailure(text, code) : text;
  }
  return (await response.json()) as T;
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

export function createLoopbackHost(): Host {
  const events = new EventStream();
  return {
    invoke: <T>(command: string, args: Record<string, unknown>) =>
      post<T>(`/ipc/${encodeURIComponent(command)}`, args),
    listen: (event, handler) => events.add(event, handler),
    assetUrl(path) {
      try {
        return `/asset/${encodeURIComponent(path)}`;
      } catch {
        return null; // a lone surrogate has no URL form
      }
    },
    message: async (text: string, kind: DialogKind) => {
      await post<null>("/plugin/dialog/message", { title: kDialogTitle, message: text, kind });
    },
    confirm: async (text: string, kind: DialogKind) => {
      try {
        return (await post<boolean>("/plugin/dialog/confirm", {
          title: kDialogTitle,
          message: text,
          kind,
        })) === true;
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
