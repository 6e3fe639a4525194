import { useMemo, useState } from "react";
import { AddField } from "@/components/add-field";
import { StatusLine } from "@/components/status-line";
import { useSuggestions } from "@/components/use-suggestions";
import { errorText } from "@/lib/error-text";
import { useT } from "@/lib/i18n/i18n";
import { core } from "@/platform";
import { hasTag } from "../viewer-figures";

interface UserTagsSectionProps {
  mediaId: number;
  tags: [number, string][];
  reloadTags: () => Promise<void>;
  onTagsUpdated: () => void;
}

const kSuggestionLimit = 28;
const kRecentShown = 14;

// The user's own place and event tags on the item: listed, removed, added from typed
// text or from tags used before. A tag already on the item is refused before any call.
export function UserTagsSection({ mediaId, tags, reloadTags, onTagsUpdated }: UserTagsSectionProps) {
  const t = useT();
  const [text, setText] = useState("");
  const [status, setStatus] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const values = useMemo(() => tags.map(([, value]) => value), [tags]);
  const suggestions = useSuggestions((prefix) => core.listUserTagSuggestions(prefix, kSuggestionLimit), text, mediaId);
  const offered = useMemo(() => suggestions.filter((s) => !hasTag(values, s)), [suggestions, values]);

  const add = async (candidate: string) => {
    const value = candidate.trim();
    if (value === "" || busy) return;
    if (hasTag(values, value)) {
      setStatus(t("lightbox.tagAlready"));
      return;
    }
    setBusy(true);
    setStatus(null);
    try {
      await core.addUserTag(mediaId, value);
      setText("");
      await reloadTags();
      onTagsUpdated();
    } catch (failure) {
      setStatus(errorText(failure));
    } finally {
      setBusy(false);
    }
  };

  const remove = async (rowId: number) => {
    setStatus(null);
    try {
      await core.removeUserTag(rowId);
      await reloadTags();
      onTagsUpdated();
    } catch (failure) {
      setStatus(errorText(failure));
    }
  };

  return (
    <section className="flex flex-col gap-2" aria-label={t("lightbox.userTagsTitle")}>
      <h3 className="text-sm font-semibold">{t("lightbox.userTagsTitle")}</h3>
      <p className="text-xs text-sorvi-muted">{t("lightbox.userTagsBody")}</p>
      {tags.length === 0 ? (
        <p className="text-xs text-sorvi-muted">{t("lightbox.noUserTags")}</p>
      ) : (
        <ul className="flex flex-wrap gap-1.5" aria-label={t("lightbox.userTagsTitle")}>
          {tags.map(([rowId, value]) => (
            <li key={rowId} className="flex items-center gap-1 rounded-full bg-[#ffe7d8] px-2.5 py-1 text-xs">
              <span>{value}</span>
              <button type="button" onClick={() => void remove(rowId)} className="font-semibold text-sorvi-accent-strong" aria-label={`${t("lightbox.remove")} ${value}`}>
                {t("lightbox.remove")}
              </button>
            </li>
          ))}
        </ul>
      )}
      <AddField
        placeholder={t("lightbox.tagPlaceholder")}
        addLabel={t("lightbox.add")}
        value={text}
        onChange={(next) => {
          setText(next);
          setStatus(null);
        }}
        options={text === "" ? [] : offered}
        onAdd={(value) => void add(value)}
      />
      {text === "" && offered.length > 0 ? (
        <div className="flex flex-col gap-1">
          <span className="text-xs font-medium text-sorvi-muted">{t("lightbox.recentlyUsed")}</span>
          <div className="flex flex-wrap gap-1.5">
            {offered.slice(0, kRecentShown).map((tag) => (
              <button key={tag} type="button" onClick={() => void add(tag)} className="rounded-full border border-sorvi-border bg-white px-2.5 py-1 text-xs">
                + {tag}
              </button>
            ))}
          </div>
        </div>
      ) : null}
      <StatusLine text={status} />
    </section>
  );
}

// Writes the item's tags into an XMP file beside the original, for other software.
export function XmpSection({ mediaId, tags }: { mediaId: number; tags: [number, string][] }) {
  const t = useT();
  const [status, setStatus] = useState<string | null>(null);
  const write = async () => {
    try {
      await core.writeXmpSidecarForMedia(mediaId, tags.map(([, value]) => value));
      setStatus(t("lightbox.writeXmpOk"));
    } catch (failure) {
      setStatus(errorText(failure));
    }
  };
  return (
    <section className="flex flex-col gap-1">
      <button type="button" onClick={() => void write()} className="w-fit rounded-full border border-sorvi-border bg-white px-3 py-1.5 text-xs font-semibold">
        {t("lightbox.writeXmpSidecar")}
      </button>
      <StatusLine text={status} />
    </section>
  );
}
