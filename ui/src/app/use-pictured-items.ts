import { useEffect, useState } from "react";
import { core } from "@/platform";
import { useAppStore } from "@/store/app-store";
import type { MediaItem } from "@/types/records";
import { useShellStore } from "./shell-store";

const kPreviewItems = 12;
// How many of the newest items the preview picks its pictures from: the newest are
// often files that could not be read (dated by their file, so "now"), which have none.
const kPreviewSample = 60;

// The newest items that have a picture, asked for again whenever the library changed (a
// scan's rows seeded, a scan ended) or the media list was reloaded; none while nothing
// has one. The library's version is what a scan's end always moves: the list the shell
// reloads then may be the grid's pages, and a scan that ends before the guide's last step
// opens would otherwise leave the previews empty until something else reloaded the list.
export function usePicturedItems(): MediaItem[] {
  const items = useAppStore((s) => s.items);
  const libraryVersion = useShellStore((s) => s.libraryVersion);
  const [pictured, setPictured] = useState<MediaItem[]>([]);
  useEffect(() => {
    let alive = true;
    core
      .getMediaFiltered({ offset: 0, limit: kPreviewSample, sortBy: "captured_at", ascending: false, filter: {} })
      .then((list) => alive && setPictured(list.filter((item) => item.thumbnailPath).slice(0, kPreviewItems)))
      .catch(() => undefined); // the preview stays as it was
    return () => {
      alive = false;
    };
  }, [items, libraryVersion]);
  return pictured;
}
