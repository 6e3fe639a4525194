import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { capsuleDateRange, clockText, longDateText } from "@/components/memory-capsule/capsule-figures";
import { coreTimeText } from "@/lib/activity-entries";
import { capturedDateText } from "@/lib/dates";
import { byteSizeText } from "@/lib/format";
import { monthHeading } from "@/lib/month-groups";
import { relativeTimeText } from "@/lib/relative-time";
import { switchLanguage, t } from "./i18n";
import { compareText, formatCoordinate, formatDay, formatDecimal, formatNumber, formatUpTo } from "./locale-format";

const nbsp = "\u00a0";
const narrowNbsp = "\u202f";

// The runner, like a browser set to American English, formats "1,100" by itself: every
// text below must follow the chosen language instead.
beforeAll(() => {
  expect(new Intl.NumberFormat().format(1100)).toBe("1,100");
});

afterEach(() => {
  switchLanguage("en");
});

describe("numbers and dates in the chosen language", () => {
  it.each([
    ["de", "formatNumber(1100)", () => formatNumber(1100), "1.100"],
    ["de", "formatNumber(223206)", () => formatNumber(223206), "223.206"],
    ["fr", "formatNumber(1100)", () => formatNumber(1100), `1${narrowNbsp}100`],
    ["ru", "formatNumber(1100)", () => formatNumber(1100), `1${nbsp}100`],
    // Polish groups from five digits on.
    ["pl", "formatNumber(1100)", () => formatNumber(1100), "1100"],
    ["pl", "formatNumber(11000)", () => formatNumber(11000), `11${nbsp}000`],
    // Arabic with Latin digits, in the desktop's WebKit as in Chromium.
    ["ar", "formatNumber(1100.5)", () => formatNumber(1100.5), "1,100.5"],
    ["ar", "formatDay('2016-10-01', { day: 'numeric', month: 'short', year: 'numeric' })", () => formatDay("2016-10-01", { day: "numeric", month: "short", year: "numeric" }), "1 أكتوبر 2016"],
    ["de", "formatDecimal(1.5, 2)", () => formatDecimal(1.5, 2), "1,50"],
    ["de", "formatUpTo(12, 1)", () => formatUpTo(12, 1), "12"],
    ["de", "formatUpTo(12.34, 1)", () => formatUpTo(12.34, 1), "12,3"],
    ["en", "formatDecimal(2.25, 1)", () => formatDecimal(2.25, 1), "2.3"],
    // Coordinates keep the decimal point map tools take, in every language.
    ["de", "formatCoordinate(48.856613)", () => formatCoordinate(48.856613), "48.85661"],
    ["de", "formatDay('2022-07', { month: 'long', year: 'numeric' })", () => formatDay("2022-07", { month: "long", year: "numeric" }), "Juli 2022"],
    ["de", "byteSizeText(1_572_864)", () => byteSizeText(1_572_864), "1,50 MB"],
    ["de", "t('libraryScreen.itemsCount', { count: 1100 })", () => t("libraryScreen.itemsCount", { count: 1100 }), "1.100 Elemente"],
    ["de", "t('placesExplorer.headerStats', { countries: '2 Länder', places: '3 Orte', km: 223206 })", () => t("placesExplorer.headerStats", { countries: "2 Länder", places: "3 Orte", km: 223206 }), "2 Länder · 3 Orte · 223.206 km"],
    ["de", "capturedDateText('2023-07-14T23:30:00')", () => capturedDateText("2023-07-14T23:30:00"), "14. Juli 2023"],
    ["de", "monthHeading('2024-05')", () => monthHeading("2024-05"), "Mai 2024"],
    ["de", "longDateText('2016-10-01T09:00:00')", () => longDateText("2016-10-01T09:00:00"), "Samstag, 1. Oktober 2016"],
    ["de", "capsuleDateRange([{ capturedAt: '2022-07-03T10:00:00' }, { capturedAt: '2022-07-04T10:00:00' }])", () => capsuleDateRange([{ capturedAt: "2022-07-03T10:00:00" }, { capturedAt: "2022-07-04T10:00:00" }]), "3. Juli 2022 - 4. Juli 2022"],
    ["de", "clockText('2024-05-21T09:05:00')", () => clockText("2024-05-21T09:05:00"), "09:05"],
    ["de", "relativeTimeText(new Date(2024, 0, 1, 12), new Date(2024, 5, 1, 12), t)", () => relativeTimeText(new Date(2024, 0, 1, 12), new Date(2024, 5, 1, 12), t), "1. Jan. 2024"],
    ["de", "coreTimeText('2025-03-10 13:05:00')", () => coreTimeText("2025-03-10 13:05:00"), "10. März 2025, 13:05"],
  ])("%s: %s", (language, _call, text, want) => {
    switchLanguage(language);
    expect(text()).toBe(want);
  });

  it("orders names as the language does", () => {
    // Swedish sorts Ä after Z; German files it with A.
    const names = ["Äpple", "Zebra", "Apa"];
    switchLanguage("sv");
    expect([...names].sort((a, b) => compareText(a, b))).toEqual(["Apa", "Zebra", "Äpple"]);
    switchLanguage("de");
    expect([...names].sort((a, b) => compareText(a, b))).toEqual(["Apa", "Äpple", "Zebra"]);
    expect(compareText("émile", "Emile", "base")).toBe(0);
  });
});
