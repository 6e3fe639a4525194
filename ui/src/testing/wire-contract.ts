// Compares the front end's side of the wire with the core's contract (printed by
// `sorvi wire-contract`): the records in src/types/records.ts, the command calls in
// src/platform/commands.ts and the event payloads in src/platform/events.ts, read with
// the TypeScript compiler. Each disagreement is one line naming where it is.

import ts from "typescript";

export interface CoreArgument {
  key: string;
  kind: string;
  optional: boolean;
}
export interface CoreCommand {
  name: string;
  mode: string;
  arguments: CoreArgument[];
  answer: string;
}
export interface CoreField {
  key: string;
  kind: string;
  mayBeLeftOut: boolean;
  leftOutWhenAbsent: boolean;
}
export interface CoreRecord {
  name: string;
  fields: CoreField[];
}
export interface CoreEvent {
  name: string;
  payload: string;
}
export interface CoreContract {
  commands: CoreCommand[];
  records: CoreRecord[];
  events: CoreEvent[];
}

// The interface that stands for a core record where the two names differ.
export const interfaceOfRecord: Record<string, string> = {};

// Which way a value travels: the front end sends arguments, the core sends answers and
// event payloads. A record that travels both ways is held to both.
type Direction = "sent" | "received";

export interface WireReport {
  mismatches: string[];
  // Commands the front end never calls (scripts use them through `sorvi invoke`).
  uncalledCommands: string[];
  // Core records with no interface of their name: the front end builds them inline or
  // does not read them.
  recordsWithoutInterface: string[];
  checked: { commands: number; records: number; events: number };
}

type Kind =
  | { tag: "string" | "number" | "boolean" | "null" }
  | { tag: "optional"; of: Kind }
  | { tag: "array"; of: Kind }
  | { tag: "map"; of: Kind }
  | { tag: "tuple"; of: Kind[] }
  | { tag: "record"; name: string };

export function parseKind(text: string): Kind {
  for (const tag of ["optional", "array", "map"] as const) {
    const prefix = tag === "optional" ? "optional " : `${tag} of `;
    if (text.startsWith(prefix))
      return { tag, of: parseKind(text.slice(prefix.length)) };
  }
  if (text.startsWith("tuple of (") && text.endsWith(")")) {
    return {
      tag: "tuple",
      of: splitTopLevel(text.slice("tuple of (".length, -1)).map(parseKind),
    };
  }
  if (text.startsWith("record "))
    return { tag: "record", name: text.slice("record ".length) };
  if (
    text === "string" ||
    text === "number" ||
    text === "boolean" ||
    text === "null"
  ) {
    return { tag: text };
  }
  throw new Error(`unknown kind in the core's contract: ${text}`);
}

function splitTopLevel(text: string): string[] {
  const parts: string[] = [];
  let depth = 0;
  let start = 0;
  for (let i = 0; i < text.length; i++) {
    if (text[i] === "(") depth++;
    else if (text[i] === ")") depth--;
    else if (text[i] === "," && depth === 0) {
      parts.push(text.slice(start, i).trim());
      start = i + 1;
    }
  }
  parts.push(text.slice(start).trim());
  return parts;
}

// Reads the front end's side with the compiler and compares it with `contract`.
// `sources` names the files: the records, the command wrappers, the screens' event map
// and the host, which follows some events itself.
export function checkWireContract(
  contract: CoreContract,
  sources: { records: string; commands: string; events: string; host: string },
): WireReport {
  const program = ts.createProgram(
    [sources.records, sources.commands, sources.events, sources.host],
    {
      strict: true,
      noEmit: true,
      skipLibCheck: true,
      target: ts.ScriptTarget.ES2022,
      module: ts.ModuleKind.ESNext,
      moduleResolution: ts.ModuleResolutionKind.Bundler,
      baseUrl: sources.records.replace(/src\/types\/records\.ts$/, ""),
      paths: { "@/*": ["src/*"] },
      types: [],
    },
  );
  const checker = program.getTypeChecker();
  const records = new Map(contract.records.map((r) => [r.name, r]));
  const mismatches: string[] = [];
  const interfaces = new Map<string, ts.InterfaceDeclaration>();
  const file = (path: string) => {
    const found = program.getSourceFile(path);
    if (!found) throw new Error(`cannot read ${path}`);
    return found;
  };
  ts.forEachChild(file(sources.records), (node) => {
    if (ts.isInterfaceDeclaration(node)) interfaces.set(node.name.text, node);
  });

  // ---- Kinds -----------------------------------------------------------------------

  const nonNull = (type: ts.Type) =>
    (type.isUnion() ? type.types : [type]).filter(
      (t) =>
        !(
          t.flags &
          (ts.TypeFlags.Null | ts.TypeFlags.Undefined | ts.TypeFlags.Void)
        ),
    );
  const admitsNull = (type: ts.Type) =>
    (type.isUnion() ? type.types : [type]).some(
      (t) => t.flags & ts.TypeFlags.Null,
    );
  const every = (types: ts.Type[], flags: ts.TypeFlags) =>
    types.length > 0 && types.every((t) => t.flags & flags);
  const describe = (type: ts.Type) => checker.typeToString(type);
  const nameOf = (type: ts.Type) =>
    (type.aliasSymbol ?? type.getSymbol())?.getName();

  // Compares what TypeScript says a value is with the core's kind. Named interfaces are
  // held to their records by the record check; here their names must agree. A value
  // the core leaves out when absent never arrives as null. The front end may be ready
  // for a null the core never sends, but must not send one the core refuses.
  function compare(
    type: ts.Type,
    kind: Kind,
    where: string,
    direction: Direction,
    leftOutWhenAbsent = false,
  ): void {
    if (type.flags & (ts.TypeFlags.Unknown | ts.TypeFlags.Any)) return;
    const nullable = admitsNull(type);
    if (kind.tag === "optional") {
      if (!nullable && !leftOutWhenAbsent && direction === "received") {
        mismatches.push(
          `${where}: the core may send null; the front end's ${describe(type)} does not admit it`,
        );
      }
      // A bare null sent where the core takes none is right whatever the kind.
      const values = nonNull(type);
      if (values.length > 0) compareNonNull(values, kind.of, where, direction);
      return;
    }
    if (nullable && kind.tag !== "null" && direction === "sent") {
      mismatches.push(
        `${where}: the front end's ${describe(type)} admits null; the core's ${kindText(kind)} does not`,
      );
    }
    compareNonNull(nonNull(type), kind, where, direction);
  }

  function compareNonNull(
    types: ts.Type[],
    kind: Kind,
    where: string,
    direction: Direction,
  ): void {
    const wrong = (): void => {
      mismatches.push(
        `${where}: the front end has ${types.map(describe).join(" | ") || "nothing"}, the core ${kindText(kind)}`,
      );
    };
    switch (kind.tag) {
      case "string":
        if (!every(types, ts.TypeFlags.StringLike)) wrong();
        return;
      case "number":
        if (!every(types, ts.TypeFlags.NumberLike)) wrong();
        return;
      case "boolean":
        if (!every(types, ts.TypeFlags.BooleanLike)) wrong();
        return;
      case "null":
        if (types.length > 0) wrong();
        return;
      case "optional":
        compareNonNull(types, kind.of, where, direction);
        return;
    }
    if (types.length !== 1) return wrong();
    const [type] = types;
    if (kind.tag === "array") {
      if (!checker.isArrayType(type)) return wrong();
      compare(
        checker.getTypeArguments(type as ts.TypeReference)[0],
        kind.of,
        `${where}[]`,
        direction,
      );
    } else if (kind.tag === "tuple") {
      if (!checker.isTupleType(type)) return wrong();
      const elements = checker.getTypeArguments(type as ts.TypeReference);
      if (elements.length !== kind.of.length) return wrong();
      kind.of.forEach((k, i) =>
        compare(elements[i], k, `${where}[${i}]`, direction),
      );
    } else if (kind.tag === "map") {
      const index = checker.getIndexInfoOfType(type, ts.IndexKind.String);
      if (!index) return wrong();
      compare(index.type, kind.of, `${where}{}`, direction);
    } else {
      const record = records.get(kind.name);
      const plainObject =
        (type.flags & ts.TypeFlags.Object) !== 0 &&
        !checker.isArrayType(type) &&
        !checker.isTupleType(type);
      if (!record || !plainObject) return wrong();
      const name = nameOf(type);
      if (name && interfaces.has(name)) {
        const expected = interfaceOfRecord[kind.name] ?? kind.name;
        if (name !== expected)
          mismatches.push(
            `${where}: the front end sends or reads ${name}, the core ${kindText(kind)}`,
          );
        return;
      }
      compareFields(type, record, where, direction);
    }
  }

  // The properties of `type` against the record's fields.
  function compareFields(
    type: ts.Type,
    record: CoreRecord,
    where: string,
    direction: Direction,
  ): void {
    const fields = new Map(record.fields.map((f) => [f.key, f]));
    const properties = new Map(
      checker.getPropertiesOfType(type).map((p) => [p.getName(), p]),
    );
    for (const [key, property] of properties) {
      const field = fields.get(key);
      if (!field) {
        mismatches.push(
          `${where}.${key}: the front end has it; the core's ${record.name} has no such field`,
        );
        continue;
      }
      const mayBeAbsent = (property.flags & ts.SymbolFlags.Optional) !== 0;
      if (mayBeAbsent && direction === "sent" && !field.mayBeLeftOut) {
        mismatches.push(
          `${where}.${key}: the front end may leave it out; the core's ${record.name} requires it`,
        );
      }
      if (!mayBeAbsent && direction === "received" && field.leftOutWhenAbsent) {
        mismatches.push(
          `${where}.${key}: the core leaves it out when absent; the front end expects it always`,
        );
      }
      const declared = checker.getTypeOfSymbol(property);
      // An optional property's type carries `undefined`; null is what the wire carries.
      compare(
        declared,
        parseKind(field.kind),
        `${where}.${key}`,
        direction,
        field.leftOutWhenAbsent,
      );
    }
    for (const field of record.fields) {
      if (properties.has(field.key)) continue;
      if (direction === "sent" && field.mayBeLeftOut) continue;
      mismatches.push(
        `${where}.${field.key}: the core's ${record.name} has it; the front end lacks it`,
      );
    }
  }

  // ---- Records ---------------------------------------------------------------------

  const directions = recordDirections(contract);
  const recordsWithoutInterface: string[] = [];
  let recordCount = 0;
  for (const record of contract.records) {
    const declaration = interfaces.get(
      interfaceOfRecord[record.name] ?? record.name,
    );
    if (!declaration) {
      recordsWithoutInterface.push(record.name);
      continue;
    }
    recordCount++;
    const type = checker.getTypeAtLocation(declaration);
    for (const direction of directions.get(record.name) ?? []) {
      compareFields(type, record, declaration.name.text, direction);
    }
  }

  // ---- Commands --------------------------------------------------------------------

  const commands = new Map(contract.commands.map((c) => [c.name, c]));
  const called = new Set<string>();
  const visit = (node: ts.Node): void => {
    if (
      ts.isCallExpression(node) &&
      ts.isIdentifier(node.expression) &&
      node.expression.text === "call" &&
      node.arguments.length > 0 &&
      ts.isStringLiteral(node.arguments[0])
    ) {
      const name = node.arguments[0].text;
      called.add(name);
      const command = commands.get(name);
      if (!command) {
        mismatches.push(
          `command ${name}: the front end calls it; the core has no such command`,
        );
      } else {
        checkCall(node, command);
      }
    }
    ts.forEachChild(node, visit);
  };

  function checkCall(node: ts.CallExpression, command: CoreCommand): void {
    const answer = node.typeArguments?.[0];
    if (answer)
      compare(
        checker.getTypeFromTypeNode(answer),
        parseKind(command.answer),
        `${command.name} answer`,
        "received",
      );
    const given = node.arguments[1];
    // Each object the call may send: both branches of a choice between two.
    const objects = !given
      ? [undefined]
      : ts.isConditionalExpression(given)
        ? [given.whenTrue, given.whenFalse]
        : [given];
    for (const object of objects) {
      const properties = object
        ? checker.getPropertiesOfType(checker.getTypeAtLocation(object))
        : [];
      const keys = new Map(properties.map((p) => [p.getName(), p]));
      for (const [key, property] of keys) {
        const argument = command.arguments.find((a) => a.key === key);
        if (!argument) {
          mismatches.push(
            `${command.name}(${key}): the front end sends it; the core reads no such argument`,
          );
          continue;
        }
        compare(
          checker.getTypeOfSymbol(property),
          parseKind(argument.kind),
          `${command.name}(${key})`,
          "sent",
        );
      }
      for (const argument of command.arguments) {
        if (!argument.optional && !keys.has(argument.key)) {
          mismatches.push(
            `${command.name}(${argument.key}): the core requires it; the front end leaves it out`,
          );
        }
      }
    }
  }
  visit(file(sources.commands));

  // ---- Events ----------------------------------------------------------------------

  const coreEvents = new Map(contract.events.map((e) => [e.name, e]));
  const followed = new Set<string>();
  const checkEvent = (name: string, payload: ts.Type): void => {
    const event = coreEvents.get(name);
    if (!event) {
      mismatches.push(
        `event ${name}: the front end listens for it; the core never emits it`,
      );
    } else if (event.payload !== "written by hand") {
      followed.add(name);
      compare(payload, parseKind(event.payload), `event ${name}`, "received");
    }
  };
  // The events the screens follow, by the CoreEvents map.
  ts.forEachChild(file(sources.events), (node) => {
    if (!ts.isInterfaceDeclaration(node) || node.name.text !== "CoreEvents")
      return;
    for (const property of checker.getPropertiesOfType(
      checker.getTypeAtLocation(node),
    )) {
      checkEvent(property.getName(), checker.getTypeOfSymbol(property));
    }
  });
  // The events the host follows itself: `events.add<Payload>("name", ...)`.
  const visitHost = (node: ts.Node): void => {
    if (
      ts.isCallExpression(node) &&
      ts.isPropertyAccessExpression(node.expression) &&
      node.expression.name.text === "add" &&
      node.typeArguments?.length === 1 &&
      node.arguments.length > 0 &&
      ts.isStringLiteral(node.arguments[0])
    ) {
      checkEvent(
        node.arguments[0].text,
        checker.getTypeFromTypeNode(node.typeArguments[0]),
      );
    }
    ts.forEachChild(node, visitHost);
  };
  visitHost(file(sources.host));

  return {
    // A record that travels both ways can disagree the same way twice.
    mismatches: [...new Set(mismatches)],
    uncalledCommands: contract.commands
      .map((c) => c.name)
      .filter((name) => !called.has(name)),
    recordsWithoutInterface,
    checked: {
      commands: called.size,
      records: recordCount,
      events: followed.size,
    },
  };
}

function kindText(kind: Kind): string {
  switch (kind.tag) {
    case "optional":
      return `optional ${kindText(kind.of)}`;
    case "array":
    case "map":
      return `${kind.tag} of ${kindText(kind.of)}`;
    case "tuple":
      return `tuple of (${kind.of.map(kindText).join(", ")})`;
    case "record":
      return `record ${kind.name}`;
    default:
      return kind.tag;
  }
}

// Which ways each record travels: reached from a command's arguments it is sent, from
// an answer or an event's payload it is received.
function recordDirections(contract: CoreContract): Map<string, Set<Direction>> {
  const records = new Map(contract.records.map((r) => [r.name, r]));
  const ways = new Map<string, Set<Direction>>();
  const reach = (kind: Kind, direction: Direction): void => {
    if (kind.tag === "optional" || kind.tag === "array" || kind.tag === "map")
      return reach(kind.of, direction);
    if (kind.tag === "tuple")
      return kind.of.forEach((k) => reach(k, direction));
    if (kind.tag !== "record") return;
    const seen = ways.get(kind.name) ?? new Set<Direction>();
    if (seen.has(direction)) return;
    ways.set(kind.name, seen.add(direction));
    for (const field of records.get(kind.name)?.fields ?? [])
      reach(parseKind(field.kind), direction);
  };
  for (const command of contract.commands) {
    for (const argument of command.arguments)
      reach(parseKind(argument.kind), "sent");
    reach(parseKind(command.answer), "received");
  }
  for (const event of contract.events) {
    if (event.payload !== "written by hand")
      reach(parseKind(event.payload), "received");
  }
  return ways;
}
