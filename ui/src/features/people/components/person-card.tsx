import { MoreHorizontal, UserRound } from "lucide-react";
import { memo, useEffect, useRef, useState } from "react";
import { SelectedMark } from "@/components/selected-mark";
import { cn } from "@/lib/cn";
import { useT } from "@/lib/i18n/i18n";
import { itemFromTrombinoscopeRow, thumbnailUrl } from "@/lib/media-sources";
import { assetUrl } from "@/platform";
import type { TrombinoscopeRow } from "@/types/records";
import { cardCount, isNamed, savedCategory } from "../people-cards";
import { faceCrop } from "../person-details";

export interface CardActions {
  select: (row: TrombinoscopeRow) => void;
  openCapsule: (row: TrombinoscopeRow) => void;
  toggleMenu: (row: TrombinoscopeRow | null) => void;
  seePhotos: (personId: number) => void;
  chooseCover: (personId: number) => void;
  hidePerson: (row: TrombinoscopeRow) => void;
  deleteGroup: (row: TrombinoscopeRow) => void;
}

interface PersonCardProps {
  row: TrombinoscopeRow;
  selected: boolean;
  menuOpen: boolean;
  layout: "grid" | "list";
  actions: CardActions;
}

// A card shows its person's or group's own face, never just the photo it is in (where a
// speck taken for a face would show someone else): the face's preview, else its item's
// thumbnail cropped to the face; a placeholder until that has loaded.
export function CardPicture({ row, className }: { row: TrombinoscopeRow; className?: string }) {
  const preview = assetUrl(row.facePreviewPath);
  const thumbnail = thumbnailUrl(itemFromTrombinoscopeRow(row));
  const [natural, setNatural] = useState<{ src: string; width: number; height: number } | null>(null);
  const frame = cn("relative grid place-items-center overflow-hidden bg-sorvi-elevated", className);
  if (preview) {
    return (
      <span className={frame}>
        <img src={preview} alt="" loading="lazy" className="size-full object-cover" />
      </span>
    );
  }
  // Worked out for a square of side 100, so that its figures are percentages of the card.
  const crop = thumbnail && natural?.src === thumbnail ? faceCrop(row.bbox, row, natural, 100) : null;
  return (
    <span className={frame}>
      {crop ? null : <UserRound className="size-8 text-sorvi-muted" aria-hidden />}
      {thumbnail ? (
        <img
          src={thumbnail}
          alt=""
          loading="lazy"
          onLoad={(event) => setNatural({ src: thumbnail, width: event.currentTarget.naturalWidth, height: event.currentTarget.naturalHeight })}
          style={
            crop
              ? { position: "absolute", maxWidth: "none", width: `${crop.width}%`, height: `${crop.height}%`, left: `${crop.left}%`, top: `${crop.top}%` }
              : { position: "absolute", visibility: "hidden" }
          }
        />
      ) : null}
    </span>
  );
}

function CardMenu({ row, actions }: { row: TrombinoscopeRow; actions: CardActions }) {
  const t = useT();
  const menuRef = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const onPress = (event: MouseEvent) => {
      if (!menuRef.current?.parentElement?.contains(event.target as Node)) actions.toggleMenu(null);
    };
    document.addEventListener("mousedown", onPress);
    return () => document.removeEventListener("mousedown", onPress);
  }, [actions]);
  const entry = "block w-full px-3 py-1.5 text-start text-sm hover:bg-[#ffe7d8]";
  const item = (label: string, perform: () => void) => (
    <button
      type="button"
      role="menuitem"
      className={entry}
      onClick={() => {
        actions.toggleMenu(null);
        perform();
      }}
    >
      {label}
    </button>
  );
  return (
    <div ref={menuRef} role="menu" aria-label={t("people.moreActions")} className="absolute end-2 top-10 z-10 w-52 rounded-xl border border-sorvi-border bg-white py-1 shadow-lg">
      {isNamed(row) && row.personId !== null ? (
        <>
          {item(t("people.seePhotos"), () => actions.seePhotos(row.personId as number))}
          {item(t("people.renameOrReview"), () => actions.openCapsule(row))}
          {item(t("people.chooseCover"), () => actions.chooseCover(row.personId as number))}
          {item(t("people.hidePerson"), () => actions.hidePerson(row))}
        </>
      ) : (
        <>
          {item(t("people.namePerson"), () => actions.openCapsule(row))}
          {item(t("people.renameOrReview"), () => actions.openCapsule(row))}
          {item(t("people.deleteGroup"), () => actions.deleteGroup(row))}
        </>
      )}
    </div>
  );
}

// One person or unnamed group on the wall. A click selects it, a double-click opens its
// capsule; its menu holds the rest.
export const PersonCard = memo(function PersonCard({ row, selected, menuOpen, layout, actions }: PersonCardProps) {
  const t = useT();
  const named = isNamed(row);
  const name = named ? row.displayName || "—" : t("people.unnamedGroup");
  const category = named ? savedCategory(row.socialCategory) : null;
  const grid = layout === "grid";
  return (
    <article
      className={cn(
        "relative rounded-3xl border bg-white/85 shadow-sm",
        selected ? "border-[#ef623f] ring-2 ring-[#ef623f]" : "border-sorvi-border",
        grid ? "[content-visibility:auto] [contain-intrinsic-size:auto_360px]" : "[content-visibility:auto] [contain-intrinsic-size:auto_120px]",
      )}
      data-card={`${row.rowKind}-${row.representativeFaceId}`}
    >
      <button
        type="button"
        aria-pressed={selected}
        aria-label={name}
        title={t("people.openCapsuleHint")}
        onClick={() => actions.select(row)}
        onDoubleClick={() => actions.openCapsule(row)}
        className={cn("flex w-full text-start", grid ? "flex-col" : "flex-row items-center gap-3 p-2")}
      >
        <CardPicture row={row} className={grid ? "aspect-square w-full rounded-t-3xl" : "size-20 shrink-0 rounded-2xl"} />
        <span className={cn("flex flex-col gap-0.5", grid ? "p-3" : "")}>
          <span className="truncate font-serif text-lg text-sorvi-ink">{name}</span>
          <span className="text-xs text-sorvi-muted">{cardCount(t, row)}</span>
          {category ? (
            <span className="mt-1 self-start rounded-full bg-[#e4f4ef] px-2 py-0.5 text-[11px] font-semibold text-[#168f83]">
              {t(`people.category${category[0].toUpperCase()}${category.slice(1)}`)}
            </span>
          ) : null}
        </span>
      </button>
      {selected ? <SelectedMark /> : null}
      <button
        type="button"
        aria-label={t("people.moreActions")}
        aria-haspopup="menu"
        aria-expanded={menuOpen}
        onClick={() => actions.toggleMenu(menuOpen ? null : row)}
        className="absolute end-2 top-2 rounded-full bg-white/90 p-1.5 text-sorvi-ink shadow-sm hover:bg-white"
      >
        <MoreHorizontal className="size-4" aria-hidden />
      </button>
      {menuOpen ? <CardMenu row={row} actions={actions} /> : null}
    </article>
  );
});
