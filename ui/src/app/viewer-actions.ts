// The viewer: opened over a list of items or a browsed list, stepped through, closed.

import type { MediaSource } from "@/lib/media-source";
import type { MediaItem } from "@/types/records";
import { patchShell, shell, type LightboxState } from "./shell-store";

// The viewer's state once an item left its list: closed when none is left, else on the
// same item, or at the same position when the shown item was the one removed.
export function withoutItem(lightbox: { items: MediaItem[]; index: number }, id: number) {
  const shownId = lightbox.items[lightbox.index]?.id;
  const items = lightbox.items.filter((x) => x.id !== id);
  if (items.length === 0) return null;
  const index = shownId === id ? Math.min(lightbox.index, items.length - 1) : items.findIndex((x) => x.id === shownId);
  return { items, index: Math.max(0, index) };
}

export function openLightbox(items: MediaItem[], target: number | MediaItem, detached?: { onFacesUpdated: () => void }): void {
  const index = typeof target === "number" ? target : items.findIndex((x) => x.id === target.id);
  if (index < 0 || index >= items.length) return;
  patchShell({ lightbox: detached ? { items, index, detached } : { items, index } });
}

// The viewer over a browsed list, at a position of it.
export function openBrowsedLightbox(source: MediaSource, position: number): void {
  if (position < 0 || position >= source.total()) return;
  patchShell({ lightbox: { source, index: position } });
}

export function closeLightbox(): void {
  patchShell({ lightbox: null });
}

export function lightboxCount(lightbox: LightboxState): number {
  return "items" in lightbox ? lightbox.items.length : lightbox.source.total();
}

export function showLightboxItem(index: number): void {
  const lightbox = shell().lightbox;
  if (!lightbox || index < 0 || index >= lightboxCount(lightbox)) return;
  patchShell({ lightbox: { ...lightbox, index } });
}
