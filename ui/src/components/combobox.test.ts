import { act, fireEvent, render, screen } from "@testing-library/react";
import { createElement, useState } from "react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { SuggestionField } from "./suggestion-field";

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
});

function Field({ load, onChoose }: { load: (text: string) => Promise<string[]>; onChoose: (choice: string) => void }) {
  const [text, setText] = useState("");
  return createElement(SuggestionField, { label: "City", value: text, onChange: setText, onChoose, loadSuggestions: load });
}

const options = () => screen.queryAllByRole("option").map((o) => [o.textContent, o.getAttribute("aria-selected")]);

async function settle(ms = 90) {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}

describe("the suggestion field", () => {
  it("asks 90 ms after the last change and keeps what was typed", async () => {
    const load = vi.fn(async (text: string) => [`${text}a`, `${text}b`]);
    render(createElement(Field, { load, onChoose: vi.fn() }));
    const input = screen.getByRole("combobox", { name: "City" });
    fireEvent.focus(input);
    fireEvent.change(input, { target: { value: "New " } });
    await settle(50);
    fireEvent.change(input, { target: { value: "New Y" } });
    await settle(89);
    expect(load.mock.calls.map((c) => c[0])).toEqual([]);
    await settle(1);
    expect(load.mock.calls.map((c) => c[0])).toEqual(["New Y"]);
    expect((input as HTMLInputElement).value).toBe("New Y");
    expect(options()).toEqual([
      ["New Ya", "true"],
      ["New Yb", "false"],
    ]);
  });

  it("drops an answer for older text", async () => {
    const answers: Record<string, (list: string[]) => void> = {};
    const load = (text: string) => new Promise<string[]>((done) => (answers[text] = done));
    render(createElement(Field, { load, onChoose: vi.fn() }));
    const input = screen.getByRole("combobox", { name: "City" });
    fireEvent.focus(input);
    fireEvent.change(input, { target: { value: "Os" } });
    await settle();
    fireEvent.change(input, { target: { value: "Osl" } });
    await settle();
    await act(async () => answers.Osl(["Oslo"]));
    await act(async () => answers.Os(["Osaka"]));
    expect(options().map((o) => o[0])).toEqual(["Oslo"]);
  });

  it("moves the highlight with the arrows within bounds, chooses with Enter and closes with Escape", async () => {
    const onChoose = vi.fn();
    render(createElement(Field, { load: async () => ["Paris", "Porto", "Prague"], onChoose }));
    const input = screen.getByRole("combobox", { name: "City" });
    fireEvent.focus(input);
    await settle();
    fireEvent.keyDown(input, { key: "Escape" });
    expect(options()).toEqual([]);
    fireEvent.keyDown(input, { key: "ArrowUp" });
    expect(options().find((o) => o[1] === "true")?.[0]).toBe("Prague");
    fireEvent.keyDown(input, { key: "ArrowDown" });
    expect(options().find((o) => o[1] === "true")?.[0]).toBe("Prague");
    fireEvent.keyDown(input, { key: "ArrowUp" });
    fireEvent.keyDown(input, { key: "Enter" });
    expect(onChoose).toHaveBeenCalledWith("Porto");
    expect(options()).toEqual([]);
  });

  it("keeps the previous suggestions when a load fails", async () => {
    const load = vi.fn(async (text: string) => {
      if (text === "x") throw "database is locked";
      return ["Lyon"];
    });
    render(createElement(Field, { load, onChoose: vi.fn() }));
    const input = screen.getByRole("combobox", { name: "City" });
    fireEvent.focus(input);
    await settle();
    fireEvent.change(input, { target: { value: "x" } });
    await settle();
    expect(options().map((o) => o[0])).toEqual(["Lyon"]);
  });
});
