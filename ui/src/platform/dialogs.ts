// Native dialogs and the system's opener.

import { host } from "./host";

// Shows text in a native message box; resolves when the user dismisses it. A box that
// cannot be shown is not reported again: there is nowhere left to report it.
export function alertText(text: string): Promise<void> {
  return host().message(text, "info").catch(() => undefined);
}

// Asks a native yes/no question; resolves true only when the user answers yes.
export function confirmText(text: string): Promise<boolean> {
  return host().confirm(text, "warning");
}

// Answers a box of the shell shown in the page. One answered meanwhile in another page
// has closed there, and closes here too: a refusal needs no word.
export function answerShellDialog(id: number, answer: boolean): Promise<void> {
  return host()
    .answerDialog(id, answer)
    .catch(() => undefined);
}

export const openUrl = (url: string) => host().openUrl(url);
export const openFolder = (path: string) => host().openPath(path);
// A video file opens in the system's video player (the core opens no other file).
export const openInPlayer = (path: string) => host().openPath(path);
