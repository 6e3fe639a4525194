import type { FaceRecord } from "@/types/records";

type T = (key: string, values?: Record<string, unknown>) => string;

// Who is in an item: the named people in face order, then how many faces have no
// name; null when no face was found.
export function peopleText(faces: FaceRecord[], t: T): string | null {
  if (faces.length === 0) return null;
  const names: string[] = [];
  let unnamed = 0;
  for (const face of faces) {
    const name = face.personName?.trim() ?? "";
    if (name === "") unnamed += 1;
    else if (!names.includes(name)) names.push(name);
  }
  const unidentified = unnamed > 0 ? t("details.unidentifiedCount", { count: unnamed }) : "";
  if (names.length === 0) return unidentified;
  return unidentified ? `${names.join(", ")} + ${unidentified}` : names.join(", ");
}
