import { render, screen } from "@testing-library/react";
import { createElement } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { switchLanguage } from "@/lib/i18n/i18n";
import { makeItem } from "@/testing/data";
import { freshState } from "@/testing/fresh-state";
import { CapsuleStrip } from "./capsule-strip";

beforeEach(() => {
  freshState();
});

describe("the capsule's strip", () => {
  // Under German labels every slot's date read "May 1".
  it.each([
    ["en", "May 1"],
    ["de", "1. Mai"],
  ])("dates each moment in %s", (language, date) => {
    switchLanguage(language);
    render(createElement(CapsuleStrip, { items: [makeItem(1)], index: 0, onPick: vi.fn(), reducedMotion: true, label: "Moments" }));
    expect(screen.getByText(date)).toBeTruthy();
  });
});
