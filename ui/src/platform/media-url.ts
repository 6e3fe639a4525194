// URLs of local files (thumbnails, originals, frames) the page may load.

import { host } from "./host";

// The URL of a local file, or null when there is no path or it has no URL form.
export function assetUrl(path: string | null | undefined): string | null {
  if (!path) return null;
  return host().assetUrl(path);
}
