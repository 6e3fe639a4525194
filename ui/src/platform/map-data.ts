// The map data compiled into the interface, read once from the page's own origin.

let worldAtlas: Promise<unknown> | null = null;

// The world's country shapes as TopoJSON. A failed read is forgotten, so the next
// caller asks again.
export function loadWorldAtlas(): Promise<unknown> {
  worldAtlas ??= fetch("/flat/countries-110m.json").then((response) => {
    if (!response.ok) throw `${response.status} ${response.statusText}`;
    return response.json() as Promise<unknown>;
  });
  worldAtlas.catch(() => {
    worldAtlas = null;
  });
  return worldAtlas;
}
