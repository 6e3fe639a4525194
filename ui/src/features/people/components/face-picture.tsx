import { UserRound } from "lucide-react";
import { useState } from "react";
import { assetUrl } from "@/platform";
import { faceCrop } from "../person-details";

interface FacePictureProps {
  // The face's own preview, shown whole when there is one.
  previewPath: string | null;
  // Else its item's thumbnail, cropped around the box.
  thumbnailPath: string | null;
  bbox: number[];
  source: { width?: number | null; height?: number | null };
  side: number;
  alt: string;
}

// A face in a square: its preview, or the item's thumbnail cropped to the face; a
// neutral placeholder until the picture has loaded or when there is no box.
export function FacePicture({ previewPath, thumbnailPath, bbox, source, side, alt }: FacePictureProps) {
  const preview = assetUrl(previewPath);
  const thumbnail = assetUrl(thumbnailPath);
  const [natural, setNatural] = useState<{ src: string; width: number; height: number } | null>(null);
  const box = { width: side, height: side };
  if (preview) {
    return <img src={preview} alt={alt} style={box} className="rounded-3xl object-cover" />;
  }
  const crop = thumbnail && natural?.src === thumbnail ? faceCrop(bbox, source, natural, side) : null;
  return (
    <div style={box} className="relative overflow-hidden rounded-3xl bg-sorvi-elevated" role="img" aria-label={alt}>
      {crop ? null : <UserRound className="absolute inset-0 m-auto size-1/3 text-sorvi-muted" aria-hidden />}
      {thumbnail ? (
        <img
          src={thumbnail}
          alt=""
          onLoad={(event) => setNatural({ src: thumbnail, width: event.currentTarget.naturalWidth, height: event.currentTarget.naturalHeight })}
          style={crop ? { position: "absolute", maxWidth: "none", ...crop } : { visibility: "hidden", position: "absolute" }}
        />
      ) : null}
    </div>
  );
}
