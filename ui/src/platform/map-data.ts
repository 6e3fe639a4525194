// The map data compiled into the interface, read from the page's own origin. Each file
// is fetched once per run and kept; a failed read is forgotten, so the next caller asks
// again.

const fetched = new Map<string, Promise<unknown>>();

function fetchJsonOnce(path: string): Promise<unknown> {
  let request = fetched.get(path);
  if (!request) {
    request = fetch(path).then((response) => {
      if (!response.ok) throw new Error(`${path}: ${response.status} ${response.statusText}`);
      return response.json() as Promise<unknown>;
    });
    fetched.set(path, request);
    request.catch(() => {
      if (fetched.get(path) === request) fetched.delete(path);
    });
  }
  return request;
}

// The world's country shapes as TopoJSON.
export const loadWorldAtlas = () => fetchJsonOnce("/flat/countries-110m.json");

// Populated places as GeoJSON points with their ranks and names in several languages.
export const loadCities = () => fetchJsonOnce("/globe/cities.geojson");

// First-level regions (states, provinces) as GeoJSON shapes coded by country.
export const loadRegions = () => fetchJsonOnce("/flat/admin1.geojson");

// Lower-cased country names to three-letter country codes.
export const loadCountryCodes = () => fetchJsonOnce("/flat/country_name_to_iso.json");
