import { useEffect, useId, useLayoutEffect, useRef, useState, type CSSProperties, type ReactNode, type Ref } from "react";
import { createPortal } from "react-dom";
import { cn } from "@/lib/cn";
import { listPlacement } from "@/lib/floating-list";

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
  // The list floats above the page beside the field (following scrolling and
  // resizing) instead of opening inside the field's box, so no scrolling panel cuts
  // it off.
  floating?: boolean;
}

// The fixed position of a floating list, kept beside its field while the page
// scrolls or resizes.
function useFloatingPlacement(field: HTMLElement | null, open: boolean): CSSProperties | null {
  const [style, setStyle] = useState<CSSProperties | null>(null);
  useLayoutEffect(() => {
    if (!open || !field) return;
    const place = () => {
      const box = field.getBoundingClientRect();
      const at = listPlacement(box, window.innerHeight);
      setStyle({
        position: "fixed",
        left: at.left,
        width: at.width,
        maxHeight: at.maxHeight,
        top: at.top ?? undefined,
        bottom: at.bottom ?? undefined,
      });
    };
    place();
    window.addEventListener("scroll", place, true);
    window.addEventListener("resize", place);
    return () => {
      window.removeEventListener("scroll", place, true);
      window.removeEventListener("resize", place);
    };
  }, [field, open]);
  return open ? style : null;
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
  floating = false,
}: ComboboxProps) {
  const id = useId();
  const listId = `${id}-list`;
  const rootRef = useRef<HTMLDivElement>(null);
  const listRef = useRef<HTMLUListElement>(null);
  const [field, setField] = useState<HTMLInputElement | null>(null);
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
      const target = event.target as Node;
      if (!rootRef.current?.contains(target) && !listRef.current?.contains(target)) setOpen(false);
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [open]);

  const showList = open && options.length > 0;
  const floatingStyle = useFloatingPlacement(field, floating && showList);
  const choose = (option: string) => {
    setOpen(false);
    onChoose(option);
  };

  const list = (
    <ul
      ref={listRef}
      id={listId}
      role="listbox"
      aria-label={label}
      hidden={!showList}
      style={floating ? (floatingStyle ?? undefined) : undefined}
      className={cn(
        "overflow-y-auto rounded-xl border border-sorvi-border bg-white py-1 text-sorvi-ink shadow-lg",
        floating ? "z-[80]" : "absolute inset-x-0 top-full z-20 mt-1 max-h-56",
      )}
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
  );

  return (
    <div ref={rootRef} className={cn("relative flex flex-col gap-1", className)}>
      <label htmlFor={id} className={cn("text-xs font-medium text-sorvi-muted", hideLabel && "sr-only")}>
        {label}
      </label>
      <input
        id={id}
        ref={(element) => {
          setField(element);
          if (typeof inputRef === "function") inputRef(element);
          else if (inputRef) inputRef.current = element;
        }}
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
      {floating && showList ? createPortal(list, document.body) : floating ? null : list}
    </div>
  );
}
