import { cn } from "@/lib/cn";

// One line telling how the last action of a section went; nothing when there is none.
export function StatusLine({ text, tone = "plain" }: { text: string | null; tone?: "plain" | "error" }) {
  if (!text) return null;
  return (
    <p role="status" className={cn("text-xs", tone === "error" ? "text-sorvi-error" : "text-sorvi-ink")}>
      {text}
    </p>
  );
}
