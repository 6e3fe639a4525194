// The most items a memory capsule replays at once, whether a time period's or a map
// place's; a period or place of more gives its first in list order.
export const kMaxCapsuleItems = 20_000;
