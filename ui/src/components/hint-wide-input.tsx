import type { InputHTMLAttributes } from "react";
import { cn } from "@/lib/cn";

interface HintWideInputProps extends InputHTMLAttributes<HTMLInputElement> {
  placeholder: string;
  // Classes of the box that holds the field (its least width, for one).
  className?: string;
  inputClassName?: string;
}

// A borderless text field never narrower than its hint: beside buttons in a row that
// wraps, the row wraps before the hint is cut, in whichever language it is written. The
// hint is laid out unseen in the field's cell, so the cell is as wide as it; the box
// that holds the field keeps it within its own width (max-w-full), so only a row
// narrower than the hint cuts it.
export function HintWideInput({ placeholder, className, inputClassName, ...input }: HintWideInputProps) {
  return (
    <span className={cn("grid max-w-full flex-1", className)}>
      <span aria-hidden className="invisible col-start-1 row-start-1 h-0 whitespace-pre text-sm">
        {placeholder}
      </span>
      <input {...input} placeholder={placeholder} className={cn("col-start-1 row-start-1 w-full min-w-0 bg-transparent text-sm outline-none", inputClassName)} />
    </span>
  );
}
