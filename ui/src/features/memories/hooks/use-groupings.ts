import { useEffect, useState } from "react";
import { core } from "@/platform";
import type { EventAlbum, TripCluster } from "@/types/records";

export interface Groupings {
  trips: TripCluster[];
  events: EventAlbum[];
}

// The core's trips and event albums, loaded when the screen shows and again whenever
// the number of loaded items changes. A failed load keeps the previous list.
export function useGroupings(itemCount: number): Groupings {
  const [trips, setTrips] = useState<TripCluster[]>([]);
  const [events, setEvents] = useState<EventAlbum[]>([]);
  useEffect(() => {
    let current = true;
    core
      .listTripClusters()
      .then((list) => current && setTrips(list))
      .catch(() => undefined);
    core
      .listEventAlbums()
      .then((list) => current && setEvents(list))
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, [itemCount]);
  return { trips, events };
}
