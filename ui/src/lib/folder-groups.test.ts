import { describe, expect, it } from "vitest";
import { makeItem } from "@/testing/data";
import { folderGroupLabel, groupByFolder } from "./folder-groups";

describe("folderGroupLabel", () => {
  it.each([
    ["a file in a year folder", "C:\\Photos\\2020\\a.jpg", ["C:\\Photos"], "Photos / 2020"],
    ["a file directly in the folder", "C:\\Photos\\b.jpg", ["C:\\Photos"], "Photos / b.jpg"],
    ["a folder given with a trailing slash", "/home/u/Pictures/trip/x.jpg", ["/home/u/Pictures/"], "Pictures / trip"],
    ["a folder compared without case", "c:/photos/2021/deep/c.jpg", ["C:\\Photos"], "Photos / 2021"],
    ["a file outside every folder", "D:\\a\\b\\c.jpg", ["C:\\Photos"], "b"],
    ["a sibling folder sharing the prefix", "/photos2/x/y.jpg", ["/photos"], "x"],
    ["a single segment", "c.jpg", ["/photos"], "Library"],
    ["blank and root-only folders", "/srv/media/z.jpg", ["", "/"], "media"],
  ])("%s", (_name, path, roots, want) => {
    expect(folderGroupLabel(path, roots)).toBe(want);
  });
});

describe("groupByFolder", () => {
  it("sorts groups by label and keeps the list order inside each", () => {
    const items = [
      makeItem(1, { filePath: "/lib/2021/a.jpg" }),
      makeItem(2, { filePath: "/lib/2020/b.jpg" }),
      makeItem(3, { filePath: "/lib/2021/c.jpg" }),
    ];
    const groups = groupByFolder(items, ["/lib"]);
    expect(groups.map((g) => [g.label, g.items.map((i) => i.id)])).toEqual([
      ["lib / 2020", [2]],
      ["lib / 2021", [1, 3]],
    ]);
  });
});
