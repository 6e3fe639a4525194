// The world outline: 177 countries with ISO numeric ids and short names, one land
// shape, quantised positions on the grid the views decode.
import fs from 'node:fs';
import { readJson } from './findings.mjs';
import { publicPath } from '../lib/paths.mjs';

const kScale = [0.0036000360003600037, 0.0016925586033320105];
const kTranslate = [-180, -85.60903777459771];
const kWithoutId = ['N. Cyprus', 'Somaliland', 'Kosovo'];
const kCutAtAntimeridian = ['Fiji', 'Russia', 'Antarctica'];
const kKnownIds = { 242: 'Fiji', 840: 'United States of America', 180: 'Dem. Rep. Congo', 732: 'W. Sahara', 250: 'France' };

export function checkOutline(findings, context) {
  const file = publicPath('outline');
  const topology = readJson(file);
  findings.expect(topology.type === 'Topology', 'outline is no Topology');
  findings.expect(JSON.stringify(topology.transform) === JSON.stringify({ scale: kScale, translate: kTranslate }), 'outline transform differs');
  const countries = topology.objects?.countries?.geometries ?? [];
  const land = topology.objects?.land?.geometries ?? [];
  const count = (type) => countries.filter((g) => g.type === type).length;
  findings.expect(countries.length === 177, () => `outline has ${countries.length} countries`);
  findings.expect(count('Polygon') === 148 && count('MultiPolygon') === 29, () => `outline has ${count('Polygon')} polygons and ${count('MultiPolygon')} multipolygons`);
  findings.expect(land.length === 1 && land[0].type === 'MultiPolygon', 'outline land is not one MultiPolygon');
  const positions = topology.arcs.reduce((sum, arc) => sum + arc.length, 0);
  findings.expect(topology.arcs.length === 595 && positions === 8246, () => `outline has ${topology.arcs.length} arcs with ${positions} positions`);

  const arcs = topology.arcs.map(decodeArc);
  for (const g of countries) {
    const name = g.properties?.name;
    findings.expect(typeof name === 'string' && name.trim() !== '', 'outline country without a name');
    if (kWithoutId.includes(name)) findings.expect(g.id === undefined, () => `${name} has an id`);
    else findings.expect(/^\d{3}$/.test(g.id ?? ''), () => `${name} has the id ${g.id}`);
    const rings = (g.type === 'Polygon' ? [g.arcs] : g.arcs).flat();
    const longitudes = [];
    for (const ring of rings) {
      for (const index of ring) {
        const arc = arcs[index < 0 ? -index - 1 : index];
        if (!findings.expect(arc, () => `${name} refers to arc ${index}`)) continue;
        for (const [lon, lat] of arc) {
          longitudes.push(lon);
          findings.expect(lon >= -180 && lon <= 180 && lat >= -85.61 && lat <= 83.65, () => `${name} has a point at ${lon}, ${lat}`);
        }
      }
    }
    if (kCutAtAntimeridian.includes(name)) {
      findings.expect(longitudes.some((l) => l < -179) && longitudes.some((l) => l > 179), () => `${name} is not cut at the 180th meridian`);
    }
  }
  for (const [id, name] of Object.entries(kKnownIds)) {
    findings.expect(countries.some((g) => g.id === id && g.properties.name === name), () => `outline lacks ${id} ${name}`);
  }
  context.outlineNames = countries.map((g) => g.properties.name);
  return { countries: countries.length, bytes: fs.statSync(file).size };
}

function decodeArc(arc) {
  let x = 0;
  let y = 0;
  return arc.map(([dx, dy]) => {
    x += dx;
    y += dy;
    return [kTranslate[0] + x * kScale[0], kTranslate[1] + y * kScale[1]];
  });
}
