import { startTransition, useEffect, useState } from "react";
import { core } from "@/platform";
import type { MediaItem } from "@/types/records";

export interface MapItems {
  items: MediaItem[];
  loading: boolean;
}

// The items the map shows (every item with a position or a place name), loaded when
// the screen is shown and again at every refresh. An answer for an older request, or
// one that arrives after the screen was left, is dropped; a failure leaves no items.
// Tens of thousands of items take a while to turn into pins and map layers, so the
// answer is rendered as a transition, which the page may interrupt between screens'
// parts.
export function useMapItems(refreshNonce: number): MapItems {
  const [loaded, setLoaded] = useState<{ nonce: number | null; items: MediaItem[] }>({ nonce: null, items: [] });
  useEffect(() => {
    let current = true;
    core.getMediaForMap().then(
      (items) => {
        if (current) startTransition(() => setLoaded({ nonce: refreshNonce, items }));
      },
      (error: unknown) => {
        console.error("[PlacesScreen] listMediaForMap failed", error);
        if (current) setLoaded({ nonce: refreshNonce, items: [] });
      },
    );
    return () => {
      current = false;
    };
  }, [refreshNonce]);
  return { items: loaded.items, loading: loaded.nonce !== refreshNonce };
}
