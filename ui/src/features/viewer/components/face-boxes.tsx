import { useLayoutEffect, useState } from "react";
import { cn } from "@/lib/cn";
import { useT } from "@/lib/i18n/i18n";
import { thumbnailUrl } from "@/lib/media-sources";
import type { FaceRecord, MediaItem } from "@/types/records";
import { boxColour, boxSourceSize, placeBox, type NumberedFace, type Size } from "../face-figures";

interface FaceBoxesProps {
  image: HTMLImageElement | null;
  item: MediaItem;
  faces: NumberedFace[];
  selectedId: number | null;
  onSelect: (face: FaceRecord) => void;
  // Boxes over a video frame are measured in the item's pixels when it knows them.
  videoFrame?: boolean;
}

interface Shown {
  left: number;
  top: number;
  size: Size;
  natural: Size;
  // The address the picture was loaded from, as set on the element.
  src: string | null;
}

// Reads where the picture sits and how large it is shown; again whenever it loads or
// its shown size changes, not on every render.
function useShownPicture(image: HTMLImageElement | null): Shown | null {
  const [shown, setShown] = useState<Shown | null>(null);
  useLayoutEffect(() => {
    if (!image) return;
    const measure = () => {
      if (!image.naturalWidth) {
        setShown(null);
        return;
      }
      setShown({
        left: image.offsetLeft,
        top: image.offsetTop,
        size: { width: image.clientWidth, height: image.clientHeight },
        natural: { width: image.naturalWidth, height: image.naturalHeight },
        src: image.getAttribute("src"),
      });
    };
    measure();
    image.addEventListener("load", measure);
    const observer = typeof ResizeObserver === "function" ? new ResizeObserver(measure) : null;
    observer?.observe(image);
    return () => {
      image.removeEventListener("load", measure);
      observer?.disconnect();
    };
  }, [image]);
  return shown;
}

// The numbered boxes of the faces over a picture; a box is clicked to choose its face.
export function FaceBoxes({ image, item, faces, selectedId, onSelect, videoFrame = false }: FaceBoxesProps) {
  const t = useT();
  const shown = useShownPicture(image);
  if (!shown) return null;
  // A photo shows its thumbnail when the original cannot be shown.
  const standIn = videoFrame || (shown.src !== null && shown.src === thumbnailUrl(item));
  const source = boxSourceSize(standIn, item, shown.natural);
  return (
    <div className="pointer-events-none absolute" style={{ left: shown.left, top: shown.top, width: shown.size.width, height: shown.size.height }} data-testid="face-boxes">
      {faces.map(({ face, n }) => {
        const place = placeBox(face.bbox, source, shown.size);
        if (!place) return null;
        const title = face.personName ? t("lightbox.faceTitleNamed", { n, name: face.personName }) : t("lightbox.faceTitleUnnamed", { n });
        const colour = boxColour(n);
        const chosen = face.id === selectedId;
        return (
          <button
            key={face.id}
            type="button"
            title={title}
            aria-label={title}
            aria-pressed={chosen}
            onClick={() => onSelect(face)}
            className={cn("pointer-events-auto absolute rounded-md border-2", chosen && "ring-4 ring-white/70")}
            style={{ ...place, borderColor: colour, backgroundColor: chosen ? "rgb(255 255 255 / 0.18)" : undefined }}
          >
            <span className="absolute -top-5 start-0 rounded px-1 text-[11px] font-bold text-white" style={{ backgroundColor: colour }}>
              {n}
            </span>
          </button>
        );
      })}
    </div>
  );
}
