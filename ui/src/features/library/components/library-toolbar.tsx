import { Layers, LayoutGrid, Folder, SlidersHorizontal } from "lucide-react";
import { Chip } from "@/components/chip";
import { useT } from "@/lib/i18n/i18n";
import type { UtilityView } from "@/lib/media-filter";
import { useAppStore, type LibraryViewMode } from "@/store/app-store";
import { kQuickChips, kSortOptions, kUtilityViews, sortOptionIndex, type QuickChip } from "../library-filters";

interface LibraryToolbarProps {
  separateUtilityCaptures: boolean;
  activeChip: QuickChip | null;
  onUtilityView: (view: UtilityView) => void;
  onViewMode: (mode: LibraryViewMode) => void;
  onQuickChip: (chip: QuickChip) => void;
}

const kViews: { id: LibraryViewMode; label: string; icon: typeof LayoutGrid; title?: string }[] = [
  { id: "grid", label: "libraryScreen.gridViewShort", icon: LayoutGrid, title: "header.gridView" },
  { id: "folders", label: "libraryScreen.foldersView", icon: Folder },
  { id: "stacks", label: "libraryScreen.stacksView", icon: Layers },
];

// The utility views, the layout switch and the quick chips, in two low rows (the smart
// filters' toggle and the sort order sit on the list's own line).
export function LibraryToolbar(props: LibraryToolbarProps) {
  const t = useT();
  const utilityView = useAppStore((s) => s.libraryUtilityView);
  const viewMode = useAppStore((s) => s.libraryViewMode);
  return (
    <div className="flex flex-col gap-2">
      <div className="flex flex-wrap items-center gap-1.5" role="group" aria-label={t("library.utilityStripLabel")}>
        <span className="me-1 text-xs font-semibold uppercase tracking-wide text-sorvi-muted">{t("library.utilityStripLabel")}</span>
        {kUtilityViews.map((view) => (
          <Chip key={view.id} small active={utilityView === view.id} onClick={() => props.onUtilityView(view.id)}>
            {t(view.label)}
          </Chip>
        ))}
        {props.separateUtilityCaptures ? null : <span className="text-xs text-sorvi-muted">{t("library.utilityMergedHint")}</span>}
      </div>
      <div className="flex flex-wrap items-center gap-1.5">
        <div className="flex gap-0.5 rounded-full border border-sorvi-border bg-white/60 p-0.5" role="group" aria-label={t("header.gridView")}>
          {kViews.map(({ id, label, icon: Icon, title }) => (
            <Chip key={id} small active={viewMode === id} title={title ? t(title) : undefined} onClick={() => props.onViewMode(id)} className="border-transparent">
              <Icon className="size-3.5" aria-hidden />
              {t(label)}
            </Chip>
          ))}
        </div>
        {kQuickChips.map((chip) => (
          <Chip key={chip.id} small active={props.activeChip === chip.id} onClick={() => props.onQuickChip(chip.id)}>
            {t(chip.label)}
          </Chip>
        ))}
      </div>
    </div>
  );
}

// The smart filters panel's toggle.
export function MoreFiltersChip({ open, onToggle }: { open: boolean; onToggle: () => void }) {
  const t = useT();
  return (
    <Chip small active={open} onClick={onToggle} className="shrink-0">
      <SlidersHorizontal className="size-3.5" aria-hidden />
      {t("libraryScreen.moreFilters")}
    </Chip>
  );
}

// The list's sort order.
export function LibrarySort({ onSort }: { onSort: (sortBy: string, ascending: boolean) => void }) {
  const t = useT();
  const sortBy = useAppStore((s) => s.sortBy);
  const sortAsc = useAppStore((s) => s.sortAsc);
  const sortIndex = sortOptionIndex(sortBy, sortAsc);
  return (
    <label className="flex shrink-0 items-center gap-2 text-sm">
      <span className="text-sorvi-muted">{t("libraryScreen.sortLabel")}</span>
      <select
        value={sortIndex < 0 ? "" : String(sortIndex)}
        onChange={(event) => {
          const option = kSortOptions[Number(event.target.value)];
          if (option) onSort(option.sortBy, option.ascending);
        }}
        className="rounded-xl border border-sorvi-border bg-sorvi-elevated-high px-2.5 py-1"
      >
        {sortIndex < 0 ? <option value="" /> : null}
        {kSortOptions.map((option, index) => (
          <option key={option.label} value={String(index)}>
            {t(option.label)}
          </option>
        ))}
      </select>
    </label>
  );
}
