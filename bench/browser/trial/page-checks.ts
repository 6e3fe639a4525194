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
// ellipsis: what a person reads cut off.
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
    return cut;
  });
}
