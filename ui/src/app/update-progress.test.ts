import { describe, expect, it } from "vitest";
import { downloadPercent } from "./update-progress";

describe("downloadPercent", () => {
  it.each([
    [{ downloaded: 500, total: null }, 0],
    [{ downloaded: 500, total: 0 }, 0],
    [{ downloaded: 250, total: 1000 }, 25],
    [{ downloaded: 996, total: 1000 }, 99],
    [{ downloaded: 1000, total: 1000 }, 99],
    [{ downloaded: 1200, total: 1000 }, 99],
  ])("shows %j as %d%%", (progress, want) => {
    expect(downloadPercent(progress)).toBe(want);
  });
});
