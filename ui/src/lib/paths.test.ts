import { describe, expect, it } from "vitest";
import { readablePath } from "./paths";

// A name from an old Windows disk reaches the page with each byte that is not UTF-8 as
// U+EF00 + byte; shown, it reads as the Windows-1252 letters it was written in.
describe("readablePath", () => {
  it.each([
    ["a UTF-8 name is shown as it is", "/photos/été.jpg", "/photos/été.jpg"],
    ["Latin-1 letters", "/photos/caf\uefe9 2.jpg", "/photos/café 2.jpg"],
    ["Windows-1252's own signs below 0xA0", "/\uef80 \uef96 \uef9f.jpg", "/€ – Ÿ.jpg"],
    ["an unassigned byte shows as the replacement sign", "/a\uef81.jpg", "/a\ufffd.jpg"],
    ["private-use characters outside the byte range stay", "/\uef7f\uf000.jpg", "/\uef7f\uf000.jpg"],
  ])("%s", (_name, path, shown) => {
    expect(readablePath(path)).toBe(shown);
  });
});
