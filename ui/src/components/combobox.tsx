import { useEffect, useId, useRef, useState, type ReactNode, type Ref } from "react";
import { cn } from "@/lib/cn";

export interface ComboboxProps {
  label: string;
  value: string;
  onChange: (text: string) => void;
  options: string[];
  onChoose: (option: string) => void;
  // Enter while no entry is highlighted (or the list is closed).
  onEnter?: () => void;
  // "first": the first entry is highlighted whenever the options change, so Enter
  // takes it; "none": nothing is highlighted until the arrow keys move, so Enter
  // takes the typed text.
  highlight?: "first" | "none";
  placeholder?: string;
  disabled?: boolean;
  hideLabel?: boolean;
  renderOption?: (option: string) => ReactNode;
  inputRef?: Ref<HTMLInputElement>;
  className?: string;
  inputClassName?: string;
}

// A text field with a list of choices below it. The list opens on focus or typing and
// closes on a press outside, Escape or a choice; the arrow keys open it and move the
// highlight within its bounds; a click chooses without taking the focus from the field.
export function Combobox({
  label,
  value,
  onChange,
  options,
  onChoose,
  onEnter,
  highlight = "first",
  placeholder,
  disabled,
  hideLabel,
  renderOption,
  inputRef,
  className,
  inputClassName,
}: ComboboxProps) {
  const id = useId();
  const listId = `${id}-list`;
  const rootRef = useRef<HTMLDivElement>(null);
  const [open, setOpen] = useState(false);
  const [active, setActive] = useState(highlight === "first" ? 0 : -1);
  const optionsKey = options.join("\u0000");
  const [shownKey, setShownKey] = useState(optionsKey);

  // Other options put the highlight back where it starts.
  if (shownKey !== optionsKey) {
    setShownKey(optionsKey);
    setActive(highlight === "first" ? 0 : -1);
  }

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [open]);

  const showList = open && options.length > 0;
  const choose = (option: string) => {
    setOpen(false);
    onChoose(option);
  };

  return (
    <div ref={rootRef} className={cn("relative flex flex-col gap-1", className)}>
      <label htmlFor={id} className={cn("text-xs font-medium text-sorvi-muted", hideLabel && "sr-only")}>
        {label}
      </label>
      <input
        id={id}
        ref={inputRef}
        type="text"
        role="combobox"
        aria-expanded={showList}
        aria-controls={listId}
        aria-autocomplete="list"
        aria-activedescendant={showList && active >= 0 ? `${id}-opt-${active}` : undefined}
        autoComplete="off"
        value={value}
        placeholder={placeholder}
        disabled={disabled}
        onFocus={() => setOpen(true)}
        onChange={(event) => {
          setOpen(true);
          onChange(event.target.value);
        }}
        onKeyDown={(event) => {
          const last = options.length - 1;
          if (event.key === "ArrowDown" || event.key === "ArrowUp") {
            event.preventDefault();
            if (last < 0) return;
            const down = event.key === "ArrowDown";
            if (!showList) {
              setOpen(true);
              setActive(down ? 0 : last);
            } else {
              setActive((i) => Math.min(last, Math.max(0, down ? i + 1 : i - 1)));
            }
          } else if (event.key === "Enter") {
            event.preventDefault();
            if (showList && active >= 0 && active <= last) choose(options[active]);
            else onEnter?.();
          } else if (event.key === "Escape" && showList) {
            // The list closes; the layer around the field (the viewer) stays open.
            event.stopPropagation();
            setOpen(false);
          }
        }}
        className={cn(
          "rounded-xl border border-sorvi-border bg-sorvi-elevated-high px-3 py-2 text-sm placeholder:text-sorvi-muted",
          inputClassName,
        )}
      />
      <ul
        id={listId}
        role="listbox"
        aria-label={label}
        hidden={!showList}
        className="absolute inset-x-0 top-full z-20 mt-1 max-h-56 overflow-y-auto rounded-xl border border-sorvi-border bg-white py-1 shadow-lg"
      >
        {showList
          ? options.map((option, index) => (
              <li
                key={`${option}-${index}`}
                id={`${id}-opt-${index}`}
                role="option"
                aria-selected={index === active}
                onMouseEnter={() => setActive(index)}
                onMouseDown={(event) => {
                  event.preventDefault();
                  choose(option);
                }}
                className={cn("cursor-pointer px-3 py-1.5 text-sm", index === active && "bg-[#ffe7d8] text-[#c94f37]")}
              >
                {renderOption ? renderOption(option) : option}
              </li>
            ))
          : null}
      </ul>
    </div>
  );
}
