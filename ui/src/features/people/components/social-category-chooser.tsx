import { useState } from "react";
import { cn } from "@/lib/cn";
import { errorText } from "@/lib/error-text";
import { useT } from "@/lib/i18n/i18n";
import { alertText, core } from "@/platform";
import { savedCategory, type SocialCategory } from "../people-cards";

interface SocialCategoryChooserProps {
  personId: number;
  category: string | null | undefined;
  onSaved: () => void;
}

const kChoices: { value: SocialCategory | null; key: string }[] = [
  { value: "family", key: "people.categoryFamily" },
  { value: "friends", key: "people.categoryFriends" },
  { value: "other", key: "people.categoryOther" },
  { value: null, key: "people.categoryAuto" },
];

// Family, friends, other, or automatic (name-based hints) for one person.
export function SocialCategoryChooser({ personId, category, onSaved }: SocialCategoryChooserProps) {
  const t = useT();
  const [saving, setSaving] = useState(false);
  const current = savedCategory(category);
  const choose = async (value: SocialCategory | null) => {
    if (value === current) return;
    setSaving(true);
    try {
      await core.faceSetPersonSocialCategory(personId, value);
      onSaved();
    } catch (error) {
      void alertText(errorText(error));
    } finally {
      setSaving(false);
    }
  };
  return (
    <section className="flex flex-col gap-1.5" aria-label={t("people.categoryLabel")}>
      <h3 className="text-xs font-semibold uppercase tracking-wide text-sorvi-muted">{t("people.categoryLabel")}</h3>
      <p className="text-xs text-[#5f6875]">{t("people.categoryFilterHint")}</p>
      <div className="flex flex-wrap gap-1.5" role="group">
        {kChoices.map((choice) => (
          <button
            key={choice.key}
            type="button"
            aria-pressed={current === choice.value}
            disabled={saving}
            title={choice.value === null ? t("people.categoryClearHint") : undefined}
            onClick={() => void choose(choice.value)}
            className={cn(
              "rounded-full border px-3 py-1 text-xs disabled:opacity-60",
              current === choice.value ? "border-[#f2c9b3] bg-[#ffe7d8] font-semibold text-[#ef623f]" : "border-sorvi-border bg-white",
            )}
          >
            {t(choice.key)}
          </button>
        ))}
      </div>
    </section>
  );
}
