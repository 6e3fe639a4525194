// The core's failures that say in the user's words what went wrong carry the technical
// cause after " Cause: "; a screen says the rest in the interface language and shows
// the cause beside it. A text without the mark is all cause.
const kCauseMark = " Cause: ";

export function technicalCause(failure: string): string {
  const at = failure.indexOf(kCauseMark);
  return at < 0 ? failure : failure.slice(at + kCauseMark.length);
}
