import { cn } from "@/lib/cn";
import { useT } from "@/lib/i18n/i18n";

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

// How a screen's last command went: "ok" or "err" with its text. A text of the
// interface's own also keeps its key and values, so that it is shown in the language
// chosen since; `text` is then what it read when it was made.
export interface Feedback {
  kind: "ok" | "err";
  text: string;
  key?: string;
  values?: Record<string, unknown>;
}

export function FeedbackLine({ feedback }: { feedback: Feedback | null }) {
  const t = useT();
  const text = feedback ? (feedback.key ? t(feedback.key, feedback.values) : feedback.text) : null;
  return <StatusLine text={text} tone={feedback?.kind === "err" ? "error" : "plain"} />;
}
