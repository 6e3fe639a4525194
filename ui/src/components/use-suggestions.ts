import { useEffect, useRef, useState } from "react";

// Suggestions for typed text: loaded after `delayMs` without a change of the text (or
// of the reload token), also for an empty text. An answer for an older text is
// dropped, a failed load keeps the previous suggestions, and a pending load is
// abandoned when the component goes away.
export function useSuggestions(
  load: (text: string) => Promise<string[]>,
  text: string,
  reloadToken: unknown = null,
  delayMs = 90,
): string[] {
  const [suggestions, setSuggestions] = useState<string[]>([]);
  const loadRef = useRef(load);
  useEffect(() => {
    loadRef.current = load;
  });
  useEffect(() => {
    let current = true;
    const timer = setTimeout(() => {
      loadRef.current(text).then(
        (answer) => {
          if (current) setSuggestions(answer);
        },
        () => undefined, // the previous suggestions stay
      );
    }, delayMs);
    return () => {
      current = false;
      clearTimeout(timer);
    };
  }, [text, reloadToken, delayMs]);
  return suggestions;
}
