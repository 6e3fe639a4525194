import { Check } from "lucide-react";

// The check mark in the corner of a chosen card or tile.
export function SelectedMark() {
  return (
    <span className="pointer-events-none absolute start-2 top-2 rounded-full bg-[#ef623f] p-1 text-white" aria-hidden>
      <Check className="size-3" />
    </span>
  );
}
