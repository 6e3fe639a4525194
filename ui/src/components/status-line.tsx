import { cn } from "@/lib/cn";

// One line telling how the last action of a section went; nothing when there is none.
// Errors often carry a path or an address with no blank in it: such a word wraps
// instead of running out of a narrow panel.
export function StatusLine({ text, tone = "plain" }: { text: string | null; tone?: "plain" | "error" }) {
  if (!text) return null;
  return (
    <p role="status" className={cn("break-words text-xs", tone === "error" ? "text-sorvi-error" : "text-sorvi-ink")}>
      {text}
    </p>
  );
}

// How a screen's last command went: "ok" or "err" with its text.
export interface Feedback {
  kind: "ok" | "err";
  text: string;
}

export function FeedbackLine({ feedback }: { feedback: Feedback | null }) {
  return <StatusLine text={feedback?.text ?? null} tone={feedback?.kind === "err" ? "error" : "plain"} />;
}
