import { render, screen } from "@testing-library/react";
import { createElement } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { switchLanguage } from "@/lib/i18n/i18n";
import { makeItem } from "@/testing/data";
import { freshState } from "@/testing/fresh-state";
import { ExplorerSide } from "./explorer-side";

beforeEach(() => {
  freshState();
});

describe("the places explorer's side column", () => {
  // Under German labels the place's month cards read "July 2019".
  it.each([
    ["en", "July 2019"],
    ["de", "Juli 2019"],
    ["ru", "июль 2019 г."],
  ])("names each month in %s", (language, month) => {
    switchLanguage(language);
    renderSide({});
    expect(screen.getByText(month)).toBeTruthy();
  });

  // The place's pages hold its newest items only (and none while they come): the counts
  // are the core's, of all of them.
  it.each([
    ["while they are counted", null, 1, ["Counting…", "1 item"]],
    ["of a place larger than its pages", 218_785, 1_290, ["218,785 items", "1,290 items"]],
  ])("counts the place and its months %s", (_, count, monthCount, texts) => {
    renderSide({ count, countOf: () => monthCount });
    for (const text of texts) expect(screen.getByText(text)).toBeTruthy();
  });
});

function renderSide(props: { count?: number | null; countOf?: () => number }) {
  const item = makeItem(1, { capturedAt: "2019-07-14T10:00:00" });
  render(
    createElement(ExplorerSide, {
      selected: { label: "Paris, France", lat: 48.86, lon: 2.35, count: 1 },
      items: [item],
      count: props.count === undefined ? 1 : props.count,
      buckets: [{ monthKey: "2019-07", bucketId: "b", items: [item], dateFrom: "2019-07-14", dateTo: "2019-07-14", heuristicCover: item }],
      coverOf: () => item,
      countOf: props.countOf ?? (() => 1),
      chosenBucketId: null,
      pinsCount: 1,
      countriesCount: 1,
      records: { northernmost: null, southernmost: null, easternmost: null, westernmost: null },
      onRelive: vi.fn(),
      onBucket: vi.fn(),
      onItem: vi.fn(),
      onOpenLibrary: vi.fn(),
    }),
  );
}
