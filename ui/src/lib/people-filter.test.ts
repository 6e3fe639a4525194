import { describe, expect, it } from "vitest";
import { personCandidates } from "./people-filter";

const people = ["Anna", "Annika", "Joanna", "Bob", "Hanna"].map((displayName, id) => ({ id, displayName }));
const names = (text: string, limit?: number) => personCandidates(people, text, limit).map((p) => p.displayName);

describe("personCandidates", () => {
  it.each([
    ["", ["Anna", "Annika", "Joanna", "Bob", "Hanna"]],
    ["an", ["Anna", "Annika"]],
    ["AN", ["Anna", "Annika"]],
    ["nna", ["Anna", "Joanna", "Hanna"]],
    ["zz", []],
  ])("%j offers %j", (text, want) => {
    expect(names(text)).toEqual(want);
  });

  it("offers at most the limit", () => {
    expect(names("", 2)).toEqual(["Anna", "Annika"]);
  });
});
