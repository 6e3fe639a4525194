import { readablePath } from "@/lib/paths";

// A file's or folder's path, or a file name, shown as text. A path reads left to right
// in every language: isolated, it keeps its slashes, dots and names in place in an
// Arabic or Hebrew line, where the bidirectional algorithm would otherwise reorder them
// into a path that does not exist. The element stays inline, so the line it sits in
// keeps its own alignment and truncation; a class that truncates the path itself needs
// a parent that lays it out as a block (a flex row or column does).
export function PathText({ path, className }: { path: string; className?: string }) {
  return (
    <bdi dir="ltr" className={className}>
      {readablePath(path)}
    </bdi>
  );
}
