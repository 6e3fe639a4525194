import { useState, type ReactNode, type Ref } from "react";

interface FallbackImageProps {
  src: string;
  // Shown when the first source cannot be shown (a format the webview does not
  // decode, or a file outside the folders it may read).
  fallbackSrc: string | null;
  alt: string;
  className?: string;
  // Shown when neither source can be shown.
  unavailable: ReactNode;
  imgRef?: Ref<HTMLImageElement>;
}

export function FallbackImage({ src, fallbackSrc, alt, className, unavailable, imgRef }: FallbackImageProps) {
  const [failed, setFailed] = useState<"none" | "first" | "all">("none");
  const shown = failed === "none" ? src : failed === "first" && fallbackSrc ? fallbackSrc : null;
  if (!shown) return <>{unavailable}</>;
  return (
    <img
      key={shown}
      ref={imgRef}
      src={shown}
      alt={alt}
      onError={() => setFailed((f) => (f === "none" && fallbackSrc ? "first" : "all"))}
      className={className}
    />
  );
}
