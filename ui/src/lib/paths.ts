// Path texts as the interface shows or sends them.

// A long path shortened for a question: its first and last forty characters.
export function shortenPath(path: string, max = 88, keep = 40): string {
  if (path.length <= max) return path;
  return `${path.slice(0, keep)}…${path.slice(-keep)}`;
}
