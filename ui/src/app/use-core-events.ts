// Subscribes the shell to the core's events for as long as it is mounted.

import { useEffect } from "react";
import { ReloadThrottle } from "@/lib/reload-throttle";
import { onCoreEvent, type CoreEventName, type Unlisten } from "@/platform";
import { aiEventHandlers, libraryEventHandlers } from "./core-event-handlers";
import { reloadMediaList } from "./media-list";

function subscribeAll(handlers: ReturnType<typeof libraryEventHandlers>): Unlisten {
  const unlistens: Unlisten[] = [];
  for (const name of Object.keys(handlers) as CoreEventName[]) {
    const handler = handlers[name] as ((payload: unknown) => void) | undefined;
    if (!handler) continue;
    try {
      unlistens.push(onCoreEvent(name, handler));
    } catch {
      // A subscription the host refuses leaves that event unheard; the rest still work.
    }
  }
  return () => unlistens.forEach((unlisten) => unlisten());
}

export function useCoreEvents(): void {
  useEffect(() => {
    const reloads = new ReloadThrottle(reloadMediaList);
    const unlisten = subscribeAll({ ...aiEventHandlers(), ...libraryEventHandlers(reloads) });
    return () => {
      unlisten();
      reloads.dispose();
    };
  }, []);
}
