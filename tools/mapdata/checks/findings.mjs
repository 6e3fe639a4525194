import fs from 'node:fs';
import path from 'node:path';

// Collects what one check found wrong, so a run reports every broken data set at once.

const kShownPerCheck = 12;

export class Findings {
  #problems = [];

  expect(condition, message) {
    if (!condition) this.#problems.push(typeof message === 'function' ? message() : message);
    return Boolean(condition);
  }

  get ok() {
    return this.#problems.length === 0;
  }

  describe() {
    const shown = this.#problems.slice(0, kShownPerCheck).map((p) => `    ${p}`);
    if (this.#problems.length > kShownPerCheck) shown.push(`    ... and ${this.#problems.length - kShownPerCheck} more`);
    return shown.join('\n');
  }
}

// Digits after the decimal point of a number as JSON writes it.
export function decimals(value) {
  const text = String(value);
  const dot = text.indexOf('.');
  return dot < 0 || /e/i.test(text) ? (/e-/i.test(text) ? 99 : 0) : text.length - dot - 1;
}

export function readJson(file) {
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}

// Every file below dir, as paths relative to it with "/" between parts.
export function filesBelow(dir) {
  return fs.readdirSync(dir, { recursive: true, withFileTypes: true })
    .filter((entry) => entry.isFile())
    .map((entry) => path.relative(dir, path.join(entry.parentPath ?? entry.path, entry.name)).split(path.sep).join('/'));
}
