import { useEffect } from "react";

// While the calling dialog is shown, the page under it does not scroll.
export function useScrollLock(): void {
  useEffect(() => {
    const before = document.body.style.overflow;
    document.body.style.overflow = "hidden";
    return () => {
      document.body.style.overflow = before;
    };
  }, []);
}
