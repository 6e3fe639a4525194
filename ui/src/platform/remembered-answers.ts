// The last answer of each command the page reads again and again, most times unchanged,
// with the tag the core gave it (its ETag): asked again with the same arguments, the
// core answers 304 when it would send the same, and the page takes what it parsed then
// instead of receiving and parsing it again. The people overview is some 18 MB at a
// million items, read on every visit of the people and settings screens, as is the wall
// the core's kept groups show, most often the same overview.
//
// Only commands whose answers no reader changes in place belong here: the same object
// is handed out again.
export const kRememberedCommands: ReadonlySet<string> = new Set([
  "face_list_trombinoscope",
  "face_list_trombinoscope_kept",
]);

interface Remembered {
  args: string;
  tag: string;
  value: unknown;
}

// One answer per command: the last one read.
export class RememberedAnswers {
  private readonly last = new Map<string, Remembered>();

  // The tag and value of the command's last answer when it was asked with these
  // arguments (as sent), else null.
  lookup(command: string, args: string): Remembered | null {
    const known = this.last.get(command);
    return known && known.args === args ? known : null;
  }

  keep(command: string, args: string, tag: string | null, value: unknown): void {
    if (tag) this.last.set(command, { args, tag, value });
    else this.last.delete(command);
  }
}
