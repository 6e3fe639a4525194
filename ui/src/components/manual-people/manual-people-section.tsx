import { X } from "lucide-react";
import { useMemo, useState } from "react";
import { cn } from "@/lib/cn";
import { useT } from "@/lib/i18n/i18n";
import { personCandidates } from "@/lib/people-filter";
import type { PersonSummary } from "@/types/records";
import { AddField } from "../add-field";
import { StatusLine } from "../status-line";
import { useManualPeople } from "./use-manual-people";

interface ManualPeopleSectionProps {
  mediaItemId: number;
  people: PersonSummary[];
  onUpdated: () => void;
  compact?: boolean;
}

// People linked to an item by hand, without face detection: they count in person
// filters like detected faces do.
export function ManualPeopleSection({ mediaItemId, people, onUpdated, compact = false }: ManualPeopleSectionProps) {
  const t = useT();
  const { links, busy, error, add, remove } = useManualPeople(mediaItemId, onUpdated);
  const [text, setText] = useState("");

  const candidates = useMemo(() => {
    const linked = new Set(links.map((l) => l.personId));
    return personCandidates(
      people.filter((p) => !linked.has(p.id)),
      text,
    );
  }, [people, links, text]);
  const byName = useMemo(() => new Map(candidates.map((p) => [p.displayName, p])), [candidates]);

  const submit = async (name: string) => {
    if (await add(name)) setText("");
  };

  return (
    <section aria-label={t("lightbox.manualPeopleTitle")} className={cn("flex flex-col gap-2", compact && "gap-1.5 text-sm")}>
      <h3 className="text-sm font-semibold">{t("lightbox.manualPeopleTitle")}</h3>
      {compact ? null : <p className="text-xs text-sorvi-muted">{t("lightbox.manualPeopleBody")}</p>}
      {links.length === 0 ? (
        <p className="text-xs text-sorvi-muted">{t("lightbox.manualPeopleEmpty")}</p>
      ) : (
        <ul className="flex flex-wrap gap-1.5">
          {links.map((link) => (
            <li key={link.personId} className="flex items-center gap-1 rounded-full bg-[#e4f4ef] px-2.5 py-1 text-xs">
              {link.displayName}
              <button
                type="button"
                disabled={busy}
                aria-label={t("lightbox.manualPeopleRemoveAria", { name: link.displayName })}
                onClick={() => void remove(link.personId)}
                className="rounded-full p-0.5 hover:bg-white/70"
              >
                <X className="size-3" aria-hidden />
              </button>
            </li>
          ))}
        </ul>
      )}
      <AddField
        placeholder={t("lightbox.manualPeoplePlaceholder")}
        addLabel={t("lightbox.manualPeopleAdd")}
        value={text}
        onChange={setText}
        options={candidates.map((p) => p.displayName)}
        busy={busy}
        onAdd={(name) => void submit(name)}
        renderOption={(name) => (
          <span className="flex justify-between gap-2">
            <span>{name}</span>
            <span className="text-sorvi-muted">{t("lightbox.facesInPerson", { count: byName.get(name)?.faceCount ?? 0 })}</span>
          </span>
        )}
      />
      <StatusLine text={error} tone="error" />
    </section>
  );
}
