// @vitest-environment node
// The front end's records, command calls and event payloads against the core's wire
// contract. The check against the built core runs when SORVI_BIN names it (ctest's
// ui_wire_contract); the checker itself is tried on small generated sources.

import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { checkWireContract, type CoreContract } from "@/testing/wire-contract";

const sorviBin = process.env.SORVI_BIN;
const uiDir = resolve(__dirname, "../..");

describe.skipIf(!sorviBin)("the front end against the built core", () => {
  it("agrees on every command it calls, every record and every event", () => {
    const contract = JSON.parse(
      execFileSync(sorviBin!, ["wire-contract"], { encoding: "utf8" }),
    ) as CoreContract;
    const report = checkWireContract(contract, {
      records: join(uiDir, "src/types/records.ts"),
      commands: join(uiDir, "src/platform/commands.ts"),
      events: join(uiDir, "src/platform/events.ts"),
      host: join(uiDir, "src/platform/loopback-host.ts"),
    });
    console.info(
      `wire contract: ${report.checked.commands} commands called, ${report.checked.records} records, ` +
        `${report.checked.events} events checked\n` +
        `commands only scripts call: ${report.uncalledCommands.join(", ")}\n` +
        `records with no interface of their name: ${report.recordsWithoutInterface.join(", ")}`,
    );
    expect(report.mismatches).toEqual([]);
    // Guards against a checker that silently finds nothing to compare.
    expect(report.checked.commands).toBeGreaterThan(0);
    expect(report.checked.records).toBeGreaterThan(0);
    expect(report.checked.events).toBeGreaterThan(0);
  });
});

// ---- The checker on generated sources ----------------------------------------------

const scratch = mkdtempSync(join(tmpdir(), "wire-contract-"));
afterAll(() => rmSync(scratch, { recursive: true, force: true }));

const recordsSource = `
export interface Item {
  id: number;
  name: string;
  tags: string[];
  takenAt: string | null;
}
export interface Query {
  offset: number;
  filter?: string | null;
}
`;
const commandsSource = `
import type { Item, Query } from "./records";
declare function call<T>(command: string, args?: Record<string, unknown>): Promise<T>;
export const listItems = (req: Query) => call<Item[]>("list_items", { req });
export const rename = (id: number, name: string) => call<null>("rename_item", { id, name });
export const counts = () => call<[string, number][]>("item_counts");
`;
const eventsSource = `
import type { Item } from "./records";
export interface CoreEvents {
  "item-added": Item;
}
`;
const hostSource = `
declare const events: { add<P>(event: string, handler: (payload: P) => void): void };
events.add<{ done: number; total: number | null }>("export-progress", () => {});
`;

function baseline(): CoreContract {
  return {
    commands: [
      {
        name: "list_items",
        mode: "sync",
        arguments: [{ key: "req", kind: "record Query", optional: false }],
        answer: "array of record Item",
      },
      {
        name: "rename_item",
        mode: "sync",
        arguments: [
          { key: "id", kind: "number", optional: false },
          { key: "name", kind: "string", optional: false },
        ],
        answer: "null",
      },
      {
        name: "item_counts",
        mode: "sync",
        arguments: [],
        answer: "array of tuple of (string, number)",
      },
      { name: "export_items", mode: "async", arguments: [], answer: "number" },
    ],
    records: [
      {
        name: "Item",
        fields: [
          {
            key: "id",
            kind: "number",
            mayBeLeftOut: false,
            leftOutWhenAbsent: false,
          },
          {
            key: "name",
            kind: "string",
            mayBeLeftOut: false,
            leftOutWhenAbsent: false,
          },
          {
            key: "tags",
            kind: "array of string",
            mayBeLeftOut: false,
            leftOutWhenAbsent: false,
          },
          {
            key: "takenAt",
            kind: "optional string",
            mayBeLeftOut: false,
            leftOutWhenAbsent: false,
          },
        ],
      },
      {
        name: "ExportProgress",
        fields: [
          {
            key: "done",
            kind: "number",
            mayBeLeftOut: false,
            leftOutWhenAbsent: false,
          },
          {
            key: "total",
            kind: "optional number",
            mayBeLeftOut: false,
            leftOutWhenAbsent: false,
          },
        ],
      },
      {
        name: "Query",
        fields: [
          {
            key: "offset",
            kind: "number",
            mayBeLeftOut: false,
            leftOutWhenAbsent: false,
          },
          {
            key: "filter",
            kind: "optional string",
            mayBeLeftOut: true,
            leftOutWhenAbsent: false,
          },
        ],
      },
    ],
    events: [
      { name: "item-added", payload: "record Item" },
      { name: "export-progress", payload: "record ExportProgress" },
    ],
  };
}

function check(
  contract: CoreContract,
  sources: {
    records?: string;
    commands?: string;
    events?: string;
    host?: string;
  } = {},
) {
  const dir = mkdtempSync(join(scratch, "case-"));
  const paths = {
    records: join(dir, "records.ts"),
    commands: join(dir, "commands.ts"),
    events: join(dir, "events.ts"),
    host: join(dir, "host.ts"),
  };
  writeFileSync(paths.records, sources.records ?? recordsSource);
  writeFileSync(paths.commands, sources.commands ?? commandsSource);
  writeFileSync(paths.events, sources.events ?? eventsSource);
  writeFileSync(paths.host, sources.host ?? hostSource);
  return checkWireContract(contract, paths);
}

const field = (record: string, key: string) => {
  const contract = baseline();
  const found = contract.records
    .find((r) => r.name === record)!
    .fields.find((f) => f.key === key)!;
  return { contract, found };
};

describe("the wire contract checker", () => {
  it("finds nothing where both sides agree, and lists what only scripts call", () => {
    const report = check(baseline());
    expect(report.mismatches).toEqual([]);
    expect(report.uncalledCommands).toEqual(["export_items"]);
    expect(report.checked).toEqual({ commands: 3, records: 2, events: 2 });
  });

  const faults: [string, () => ReturnType<typeof check>, string][] = [
    [
      "a command the core lacks",
      () => check({ ...baseline(), commands: baseline().commands.slice(1) }),
      "command list_items: the front end calls it; the core has no such command",
    ],
    [
      "a field only the core has",
      () => {
        const contract = baseline();
        contract.records[0].fields.push({
          key: "size",
          kind: "number",
          mayBeLeftOut: false,
          leftOutWhenAbsent: false,
        });
        return check(contract);
      },
      "Item.size: the core's Item has it; the front end lacks it",
    ],
    [
      "a field only the front end has",
      () => {
        const contract = baseline();
        contract.records[0].fields.splice(1, 1);
        return check(contract);
      },
      "Item.name: the front end has it; the core's Item has no such field",
    ],
    [
      "a field of another kind",
      () => {
        const { contract, found } = field("Item", "id");
        found.kind = "string";
        return check(contract);
      },
      "Item.id: the front end has number, the core string",
    ],
    [
      "a null the front end does not expect",
      () => {
        const { contract, found } = field("Item", "name");
        found.kind = "optional string";
        return check(contract);
      },
      "Item.name: the core may send null; the front end's string does not admit it",
    ],
    [
      "a field the front end may leave out but the core requires",
      () => {
        const { contract, found } = field("Query", "filter");
        found.mayBeLeftOut = false;
        return check(contract);
      },
      "Query.filter: the front end may leave it out; the core's Query requires it",
    ],
    [
      "an argument key the core does not read",
      () =>
        check(baseline(), {
          commands: commandsSource.replace(
            "{ id, name }",
            "{ id, title: name }",
          ),
        }),
      "rename_item(title): the front end sends it; the core reads no such argument",
    ],
    [
      "a required argument left out",
      () =>
        check(baseline(), {
          commands: commandsSource.replace("{ id, name }", "{ name }"),
        }),
      "rename_item(id): the core requires it; the front end leaves it out",
    ],
    [
      "an answer of another shape",
      () =>
        check(baseline(), {
          commands: commandsSource.replace(
            "call<[string, number][]>",
            "call<Record<string, number>>",
          ),
        }),
      "item_counts answer: the front end has Record<string, number>, the core array of tuple of (string, number)",
    ],
    [
      "a payload of another kind on an event the host follows",
      () =>
        check(baseline(), {
          host: hostSource.replace("total: number | null", "total: number"),
        }),
      "event export-progress.total: the core may send null; the front end's number does not admit it",
    ],
    [
      "an event the core never emits",
      () => check({ ...baseline(), events: [] }),
      "event item-added: the front end listens for it; the core never emits it",
    ],
  ];

  it.each(faults)("names %s", (_label, run, expected) => {
    expect(run().mismatches).toContain(expected);
  });
});
