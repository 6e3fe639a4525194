// Links meant for a new window open in the system's browser: a plain primary click
// (no Meta or Alt) on a web, mail or phone link that targets "_blank", or any such
// click with Ctrl or Shift. Everything else is left to the page.

import { host } from "./host";

const kExternalProtocols = new Set(["http:", "https:", "mailto:", "tel:"]);

export function handleExternalLinkClick(event: MouseEvent): void {
  if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
  const anchor = event.target instanceof Element ? event.target.closest("a") : null;
  if (!anchor || !anchor.href) return;
  const newWindow = anchor.target === "_blank" || event.ctrlKey || event.shiftKey;
  if (!newWindow) return;
  let url: URL;
  try {
    url = new URL(anchor.href);
  } catch {
    return;
  }
  if (!kExternalProtocols.has(url.protocol)) return;
  event.preventDefault();
  // A refused address (one the core does not open) simply stays unopened.
  void host().openUrl(url.href).catch(() => undefined);
}

// Installs the link handling for the whole document; returns its removal.
export function installExternalLinks(target: Document = document): () => void {
  target.addEventListener("click", handleExternalLinkClick);
  return () => target.removeEventListener("click", handleExternalLinkClick);
}
