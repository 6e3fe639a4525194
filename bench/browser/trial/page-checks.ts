// What a person would notice on a screen in another language: English texts left among
// the translated ones, and texts cut off by the box that holds them. Both read from the
// page as it is drawn.

import type { Page } from "playwright-core";
import { resources } from "../../../ui/src/lib/i18n/resources";
import type { ResourceTree } from "../../../ui/src/lib/i18n/translate";

function leaves(tree: ResourceTree, prefix = "", out = new Map<string, string>()): Map<string, string> {
  for (const [key, value] of Object.entries(tree)) {
    const path = prefix ? `${prefix}.${key}` : key;
    if (typeof value === "string") out.set(path, value);
    else leaves(value, path, out);
  }
  return out;
}

// A text of the interface by key, in the language.
export function text(language: string, key: string): string {
  return leaves(resources[language] ?? {}).get(key) ?? leaves(resources.en!).get(key)!;
}

// The English texts (whole words, no placeholders) that the language says otherwise:
// meeting one of them on a page in that language is an untranslated text.
export function englishOnly(language: string): Set<string> {
  const english = leaves(resources.en!);
  const translated = leaves(resources[language] ?? {});
  const own = new Set(translated.values());
  const found = new Set<string>();
  for (const [key, value] of english) {
    const mine = translated.get(key);
    if (mine === undefined || mine === value || own.has(value)) continue;
    if (value.includes("{{") || !/[A-Za-z]{3}/.test(value)) continue;
    found.add(value.trim());
  }
  return found;
}

// Every text node's text and the texts of labels and titles on the page.
export async function pageTexts(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const texts: string[] = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const value = node.textContent?.trim();
      if (value) texts.push(value);
    }
    for (const element of document.querySelectorAll("[aria-label], [title], [placeholder]")) {
      for (const name of ["aria-label", "title", "placeholder"]) {
        const value = element.getAttribute(name)?.trim();
        if (value) texts.push(value);
      }
    }
    return texts;
  });
}

// Texts wider or taller than their box where the box hides what overflows and shows no
// ellipsis, and fields' hints wider than the field: what a person reads cut off.
export async function clippedTexts(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const cut: string[] = [];
    for (const element of document.querySelectorAll<HTMLElement>("main *, nav *, header *, [role=dialog] *")) {
      const own = [...element.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && n.textContent!.trim() !== "");
      // Texts for screen readers alone live in a box of a pixel.
      if (!own || element.offsetParent === null || element.clientWidth <= 1 || element.clientHeight <= 1) continue;
      const style = getComputedStyle(element);
      const hides = style.overflowX !== "visible" || style.overflowY !== "visible";
      if (!hides || style.textOverflow === "ellipsis" || element.getAttribute("title")) continue;
      if (element.scrollWidth > element.clientWidth + 2 || element.scrollHeight > element.clientHeight + 4) {
        cut.push(element.textContent!.trim().slice(0, 60));
      }
    }
    // A field's hint is drawn inside it and cut at its edge, with no text node to measure.
    const measure = document.createElement("canvas").getContext("2d")!;
    for (const field of document.querySelectorAll<HTMLInputElement | HTMLTextAreaElement>("input[placeholder], textarea[placeholder]")) {
      if (field.offsetParent === null || field.value !== "") continue;
      const style = getComputedStyle(field);
      measure.font = style.font;
      const room = field.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      if (measure.measureText(field.placeholder).width > room + 1) cut.push(`hint: ${field.placeholder.slice(0, 60)}`);
    }
    return cut;
  });
}

// Where a page in a right-to-left language does not read that way: the document's
// direction, the sidebar on the side reading starts from, and texts that run or are
// aligned left to right (paths and names a `bdi` or `dir="ltr"` keeps so on purpose aside).
export async function directionFaults(page: Page): Promise<string[]> {
  return page.evaluate(() => {
    const faults: string[] = [];
    if (document.documentElement.dir !== "rtl") faults.push(`the document's direction is "${document.documentElement.dir}"`);
    const sidebar = document.querySelector("aside, nav")?.getBoundingClientRect();
    if (sidebar && sidebar.left + sidebar.width / 2 < window.innerWidth / 2) faults.push("the sidebar is on the left");
    for (const element of document.querySelectorAll<HTMLElement>("main *, nav *, header *, aside *, [role=dialog] *")) {
      const own = [...element.childNodes].some((n) => n.nodeType === Node.TEXT_NODE && /\p{L}/u.test(n.textContent!));
      if (!own || element.offsetParent === null || element.closest("bdi, [dir=ltr]")) continue;
      const style = getComputedStyle(element);
      const text = element.textContent!.trim().slice(0, 40);
      if (style.direction !== "rtl") faults.push(`runs left to right: ${text}`);
      else if (style.textAlign === "left") faults.push(`aligned left: ${text}`);
    }
    return [...new Set(faults)];
  });
}

// The figure a stat card shows beside its label, as a number (null: no such card).
export async function shownFigure(page: Page, label: string): Promise<number | null> {
  const shown = await page.evaluate((label) => {
    for (const span of document.querySelectorAll("main span")) {
      if (span.textContent?.trim() !== label) continue;
      return span.nextElementSibling?.textContent ?? null;
    }
    return null;
  }, label);
  if (shown === null) return null;
  const digits = shown.replace(/[^0-9]/g, "");
  return digits ? Number(digits) : null;
}

// Texts of the interface, in the language, that the page shortens with an ellipsis: a
// label or a heading a person cannot read whole (file names and paths, which are often
// shortened on purpose, are no texts of the interface).
export async function shortenedTexts(page: Page, language: string): Promise<string[]> {
  const own = new Set([...leaves(resources[language] ?? {}).values()].map((value) => value.trim()));
  const shortened = await page.evaluate(() => {
    const found: string[] = [];
    for (const element of document.querySelectorAll<HTMLElement>("main *, nav *, header *, aside *, [role=dialog] *")) {
      if (element.offsetParent === null || getComputedStyle(element).textOverflow !== "ellipsis") continue;
      if (element.scrollWidth > element.clientWidth + 1) found.push(element.textContent!.trim());
    }
    return found;
  });
  return [...new Set(shortened.filter((t) => own.has(t)))];
}
