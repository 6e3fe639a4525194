import { describe, expect, it } from "vitest";
import { switchLanguage, t } from "@/lib/i18n/i18n";
import { byteSizeText, enrichmentEstimateSecs, enrichmentWaitText, remainingTimeText, sizeText } from "./format";

describe("byteSizeText", () => {
  it.each([
    [0, "0 B"],
    [-5, "0 B"],
    [1023, "1,023 B"],
    [1536, "1.50 KB"],
    [15 * 1024, "15.0 KB"],
    [150 * 1024 * 1024, "150 MB"],
    [3 * 1024 ** 4, "3.00 TB"],
    [5 * 1024 ** 5, "5,120 TB"],
    [null, "-"],
    [Number.NaN, "-"],
  ])("writes %d bytes as %s", (bytes, want) => {
    expect(byteSizeText(bytes)).toBe(want);
  });
});

describe("remainingTimeText", () => {
  it.each([
    [0, 10, 20, "~1s left"],
    [0, 10, 1, "~10s left"],
    [0, 120, 1, "~2m left"],
    [0, 125, 1, "~2m 5s left"],
    [0, 7200, 1, "~2h left"],
    [0, 7260, 1, "~2h 1m left"],
    [10, 10, 1, null],
    [12, 10, 1, null],
    [0, 10, 0.04, null],
    [0, 10, null, null],
  ])("done %d of %d at %j items/s gives %j", (done, total, speed, want) => {
    expect(remainingTimeText(done, total, speed, t)).toBe(want);
  });
});

describe("enrichment estimate", () => {
  it.each([
    [0, 0, 1, 120],
    [2, 100, 5, 800],
    [5, 100, 5, 20],
    [5, 100, 0.01, 800],
  ])("done %d of %d at %d items/s is %d seconds", (done, total, speed, want) => {
    expect(enrichmentEstimateSecs(done, total, speed)).toBe(want);
  });

  it.each([
    [Number.NaN, "Hang tight"],
    [179, "Should be quick"],
    [180, "Ballpark 3–10 minutes"],
    [2999, "Likely 10–50 minutes"],
    [9599, "Could be ~50 minutes"],
    [9600, "This may take many hours"],
  ])("words %d seconds as %s…", (seconds, start) => {
    expect(enrichmentWaitText(seconds, t).startsWith(start)).toBe(true);
  });

  // The job banner's times and waits were English in every language.
  it("words times and waits in the interface language", () => {
    switchLanguage("de");
    expect(remainingTimeText(0, 125, 1, t)).toBe("noch ~2 Min. 5 Sek.");
    expect(enrichmentWaitText(179, t)).toBe("Geht schnell – unter ~3 Minuten. Kurz strecken oder ein Glas Wasser holen.");
    switchLanguage("en");
  });
});

it("writes a size with question marks for missing sides", () => {
  expect(sizeText({ width: 4032, height: null })).toBe("4032x?");
});
