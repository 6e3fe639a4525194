import { useEffect, useState } from "react";
import { core } from "@/platform";
import type { CalendarBounds, CoOccurringPerson, MediaItem } from "@/types/records";

export interface PersonDetails {
  // The person's newest media (at most 12).
  media: MediaItem[];
  bounds: CalendarBounds | null;
  together: CoOccurringPerson[];
}

const kEmpty: PersonDetails = { media: [], bounds: null, together: [] };
const kAsked = 24;
const kKept = 12;

// What the side panel shows of a named person; nothing for a cluster. Each load that
// fails shows empty content, and answers for an earlier selection are dropped.
export function usePersonDetails(personId: number | null): PersonDetails {
  const [details, setDetails] = useState<{ id: number | null } & PersonDetails>({ id: null, ...kEmpty });
  useEffect(() => {
    setDetails({ id: personId, ...kEmpty });
    if (personId === null) return;
    let current = true;
    const apply = (part: Partial<PersonDetails>) => {
      if (current) setDetails((before) => (before.id === personId ? { ...before, ...part } : before));
    };
    void core
      .getMediaFiltered({ offset: 0, limit: kAsked, sortBy: "captured_at", ascending: false, filter: { personId } })
      .then((media) => apply({ media: media.slice(0, kKept) }))
      .catch(() => undefined);
    void core
      .getLibraryCalendarBounds({ filter: { personId }, useMtimeFallback: false })
      .then((bounds) => apply({ bounds }))
      .catch(() => undefined);
    void core
      .coOccurringPeople(personId, 8)
      .then((together) => apply({ together }))
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [personId]);
  return details.id === personId ? details : kEmpty;
}
