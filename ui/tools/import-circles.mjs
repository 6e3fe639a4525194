// Fails when the front end's modules import one another in a circle, type-only imports
// included: ESLint's import/no-cycle passes over those, and a circle of types still
// ties the modules to one another. Reads every module under src with TypeScript's own
// reader and resolver, finds the strongly connected groups of the import graph, and
// prints one circle of each.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import ts from "typescript";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");

function modulesUnder(folder) {
  return readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const path = join(folder, entry.name);
    if (entry.isDirectory()) return modulesUnder(path);
    return /\.tsx?$/.test(entry.name) && !entry.name.endsWith(".d.ts") ? [path] : [];
  });
}

// Each module's imports among `modules`, type-only and dynamic ones included.
function importGraph(modules, options) {
  const known = new Set(modules);
  const graph = new Map();
  for (const module of modules) {
    const { importedFiles } = ts.preProcessFile(readFileSync(module, "utf8"), true, true);
    const targets = new Set();
    for (const { fileName } of importedFiles) {
      const resolved = ts.resolveModuleName(fileName, module, options, ts.sys).resolvedModule;
      if (resolved && known.has(resolved.resolvedFileName)) targets.add(resolved.resolvedFileName);
    }
    graph.set(module, [...targets]);
  }
  return graph;
}

// Tarjan's strongly connected components; the groups of more than one module, and
// modules importing themselves.
function circularGroups(graph) {
  let next = 0;
  const index = new Map();
  const low = new Map();
  const stack = [];
  const onStack = new Set();
  const groups = [];
  const visit = (start) => {
    // Iterative, so a deep import chain cannot exhaust the call stack.
    const work = [[start, 0]];
    index.set(start, next);
    low.set(start, next++);
    stack.push(start);
    onStack.add(start);
    while (work.length > 0) {
      const frame = work[work.length - 1];
      const [module, position] = frame;
      const targets = graph.get(module);
      if (position < targets.length) {
        frame[1]++;
        const target = targets[position];
        if (!index.has(target)) {
          index.set(target, next);
          low.set(target, next++);
          stack.push(target);
          onStack.add(target);
          work.push([target, 0]);
        } else if (onStack.has(target)) {
          low.set(module, Math.min(low.get(module), index.get(target)));
        }
        continue;
      }
      work.pop();
      if (work.length > 0) {
        const parent = work[work.length - 1][0];
        low.set(parent, Math.min(low.get(parent), low.get(module)));
      }
      if (low.get(module) === index.get(module)) {
        const group = [];
        let member;
        do {
          member = stack.pop();
          onStack.delete(member);
          group.push(member);
        } while (member !== module);
        if (group.length > 1 || graph.get(module).includes(module)) groups.push(group);
      }
    }
  };
  for (const module of graph.keys()) if (!index.has(module)) visit(module);
  return groups;
}

// One circle through the group, from its first module back to it.
function circleIn(group, graph) {
  const members = new Set(group);
  const start = [...group].sort()[0];
  const previous = new Map([[start, null]]);
  const queue = [start];
  while (queue.length > 0) {
    const module = queue.shift();
    for (const target of graph.get(module)) {
      if (target === start) {
        const circle = [start];
        for (let at = module; at !== start; at = previous.get(at)) circle.splice(1, 0, at);
        return [...circle, start];
      }
      if (members.has(target) && !previous.has(target)) {
        previous.set(target, module);
        queue.push(target);
      }
    }
  }
  return [start, start];
}

// The circles among the modules under `folder`, each as the paths from one module
// around and back to it; none when the imports all run one way. Imports resolve as
// the project's tsconfig.json says (its "@/" paths among them).
export function importCircles(folder, project = root) {
  const config = ts.readConfigFile(join(project, "tsconfig.json"), ts.sys.readFile);
  const { options } = ts.parseJsonConfigFileContent(config.config ?? {}, ts.sys, project);
  const graph = importGraph(modulesUnder(folder), options);
  return circularGroups(graph).map((group) => circleIn(group, graph));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const circles = importCircles(join(root, "src"));
  for (const circle of circles) {
    console.error("import circle: " + circle.map((m) => relative(root, m)).join(" -> "));
  }
  if (circles.length > 0) process.exit(1);
  console.log("no import circles in src");
}
