// Choosing people by typed text, as the name pickers offer them: names that start with
// the text first; names that merely contain it only when none starts with it.

import type { PersonSummary } from "@/types/records";

export const kMaxPersonCandidates = 24;

export function personCandidates<P extends Pick<PersonSummary, "displayName">>(
  people: P[],
  text: string,
  limit = kMaxPersonCandidates,
): P[] {
  const wanted = text.trim().toLowerCase();
  if (wanted === "") return people.slice(0, limit);
  const starting = people.filter((p) => p.displayName.toLowerCase().startsWith(wanted));
  const chosen = starting.length > 0 ? starting : people.filter((p) => p.displayName.toLowerCase().includes(wanted));
  return chosen.slice(0, limit);
}
