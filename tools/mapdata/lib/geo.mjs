// Small geographic helpers for picking and matching places.

const kEarthRadiusKm = 6371;

export function distanceKm([lon1, lat1], [lon2, lat2]) {
  const rad = Math.PI / 180;
  const dLat = (lat2 - lat1) * rad;
  const dLon = (lon2 - lon1) * rad;
  const a = Math.sin(dLat / 2) ** 2 + Math.cos(lat1 * rad) * Math.cos(lat2 * rad) * Math.sin(dLon / 2) ** 2;
  return 2 * kEarthRadiusKm * Math.asin(Math.min(1, Math.sqrt(a)));
}

// Points bucketed by one-degree cells, for "what lies within a few dozen km".
export class PointGrid {
  #cells = new Map();

  add(position, value) {
    const key = PointGrid.#key(Math.floor(position[0]), Math.floor(position[1]));
    if (!this.#cells.has(key)) this.#cells.set(key, []);
    this.#cells.get(key).push({ position, value });
  }

  // Values within radiusKm (up to about 100 km) of position.
  near(position, radiusKm) {
    const found = [];
    const cx = Math.floor(position[0]);
    const cy = Math.floor(position[1]);
    const reach = Math.max(1, Math.ceil(radiusKm / (111 * Math.max(0.05, Math.cos((position[1] * Math.PI) / 180)))));
    for (let dx = -reach; dx <= reach; dx++) {
      for (let dy = -1; dy <= 1; dy++) {
        const x = ((cx + dx + 180 + 360) % 360) - 180;
        for (const entry of this.#cells.get(PointGrid.#key(x, cy + dy)) ?? []) {
          if (distanceKm(entry.position, position) <= radiusKm) found.push(entry.value);
        }
      }
    }
    return found;
  }

  static #key(x, y) {
    return `${x},${y}`;
  }
}
