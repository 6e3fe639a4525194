const isPlainObject = (value: object) => {
  const prototype = Object.getPrototypeOf(value);
  return prototype === Object.prototype || prototype === null;
};

// Structural equality of JSON-like values (records, lists, filters). Stores use it so
// that writing a value equal to the current one wakes no subscriber. Objects of a class
// (a media source, say) are the same only when they are one object; a key whose value
// is undefined counts as absent. A store compares whole answers of the core with it
// (thousands of duplicate groups), so it walks them with plain loops, allocating nothing.
export function deepEqual(a: unknown, b: unknown): boolean {
  if (Object.is(a, b)) return true;
  if (typeof a !== "object" || typeof b !== "object" || a === null || b === null) return false;
  const isArray = Array.isArray(a);
  if (isArray !== Array.isArray(b)) return false;
  if (isArray) {
    const left = a as unknown[];
    const right = b as unknown[];
    if (left.length !== right.length) return false;
    for (let i = 0; i < left.length; i += 1) if (!deepEqual(left[i], right[i])) return false;
    return true;
  }
  if (!isPlainObject(a) || !isPlainObject(b)) return false;
  const left = a as Record<string, unknown>;
  const right = b as Record<string, unknown>;
  // Every defined key of the left matched on the right, then as many defined keys there.
  let defined = 0;
  const keys = Object.keys(left);
  for (let i = 0; i < keys.length; i += 1) {
    const value = left[keys[i]];
    if (value === undefined) continue;
    defined += 1;
    if (!deepEqual(value, right[keys[i]])) return false;
  }
  const otherKeys = Object.keys(right);
  for (let i = 0; i < otherKeys.length; i += 1) if (right[otherKeys[i]] !== undefined) defined -= 1;
  return defined === 0;
}
