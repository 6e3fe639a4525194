import { useEffect } from "react";
import { runUserCommand } from "./user-commands";

// Routes the window's key presses to the user commands while the shell is mounted.
export function useKeyboard(): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      runUserCommand(event);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);
}
