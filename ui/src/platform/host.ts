// The host the page runs in: the one seam between the interface and the core.
// Everything that leaves the page (command calls, event subscriptions, local media
// URLs, native dialogs, links, the updater, local storage) goes through the Host
// installed here. The running application uses the loopback host; tests install an
// in-memory fake with installHost().

import type { UpdateInfo, UpdateProgress } from "@/types/records";

export interface CoreEvent<P> {
  event: string;
  payload: P;
}

export type Unlisten = () => void;

// Asked once the answer has arrived; the answer is read when the promise resolves.
export type ReadWhen = () => Promise<void>;

export type DialogKind = "info" | "warning" | "error";

export interface Host {
  // Calls a core command by name with its camelCase argument object. Resolves with the
  // command's JSON result; rejects with the core's error text as a plain string, or,
  // for a failure the core names by a code, with a CoreFailure carrying both. Aborting
  // `signal` gives the call up: it rejects, and the core stops the reads it was making.
  // With `readWhen`, a received answer is read only once the promise it gives resolves:
  // reading a large answer holds the page's main thread.
  invoke<T>(command: string, args: Record<string, unknown>, signal?: AbortSignal, readWhen?: ReadWhen): Promise<T>;
  // Subscribes to a core event; the returned function removes the subscription.
  listen<P>(event: string, handler: (event: CoreEvent<P>) => void): Unlisten;
  // The URL under which the page can load a local file, or null when the path cannot
  // be expressed as one.
  assetUrl(path: string): string | null;
  // A native message box; resolves when it is dismissed.
  message(text: string, kind: DialogKind): Promise<void>;
  // A native yes/no question; resolves true only for yes. A failed question counts as
  // no, so nothing destructive runs without an explicit answer.
  confirm(text: string, kind: DialogKind): Promise<boolean>;
  // Answers one of the shell's boxes shown in the page ("shell-dialog"): true for OK and
  // Yes. Rejects when the box no longer waits (answered in another page).
  answerDialog(id: number, answer: boolean): Promise<void>;
  openUrl(url: string): Promise<void>;
  openPath(path: string): Promise<void>;
  // The update the updater offers, or null when the application is up to date.
  checkUpdate(): Promise<UpdateInfo | null>;
  // Downloads and installs the offered update; onProgress receives the bytes so far.
  installUpdate(onProgress: (progress: UpdateProgress) => void): Promise<void>;
  // Restarts the application; the page ends with it.
  restart(): void;
  // Local storage; unreadable storage reads as null and refused writes are dropped.
  storageGet(key: string): string | null;
  storageSet(key: string, value: string): void;
}

let current: Host | null = null;

export function installHost(host: Host): void {
  current = host;
}

export function host(): Host {
  if (!current) throw new Error("no host installed");
  return current;
}
