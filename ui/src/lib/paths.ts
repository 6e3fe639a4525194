// Path texts as the interface shows or sends them.

// A destination the user chose, tidied: trimmed, and runs of backslashes collapsed,
// except in device and UNC paths, whose leading backslashes carry meaning.
export function normalizeWindowsPath(path: string): string {
  const trimmed = path.trim();
  if (trimmed.startsWith("\\\\?\\") || trimmed.startsWith("\\\\.\\")) return trimmed;
  if (/^\\\\[^\\?]/.test(trimmed)) return trimmed;
  return trimmed.replace(/\\+/g, "\\");
}

// A long path shortened for a question: its first and last forty characters.
export function shortenPath(path: string, max = 88, keep = 40): string {
  if (path.length <= max) return path;
  return `${path.slice(0, keep)}…${path.slice(-keep)}`;
}
