import { Layers, LayoutGrid, Folder, SlidersHorizontal } from "lucide-react";
import { Chip } from "@/components/chip";
import { useT } from "@/lib/i18n/i18n";
import type { UtilityView } from "@/lib/media-filter";
import { useAppStore, type LibraryViewMode } from "@/store/app-store";
import { kQuickChips, kSortOptions, kUtilityViews, sortOptionIndex, type QuickChip } from "../library-filters";

interface LibraryToolbarProps {
  separateUtilityCaptures: boolean;
  activeChip: QuickChip | null;
  filterPanelOpen: boolean;
  onUtilityView: (view: UtilityView) => void;
  onViewMode: (mode: LibraryViewMode) => void;
  onQuickChip: (chip: QuickChip) => void;
  onToggleFilters: () => void;
  onSort: (sortBy: string, ascending: boolean) => void;
}

const kViews: { id: LibraryViewMode; label: string; icon: typeof LayoutGrid; title?: string }[] = [
  { id: "grid", label: "libraryScreen.gridViewShort", icon: LayoutGrid, title: "header.gridView" },
  { id: "folders", label: "libraryScreen.foldersView", icon: Folder },
  { id: "stacks", label: "libraryScreen.stacksView", icon: Layers },
];

// The utility views, the layout switch, the quick chips and the sort order.
export function LibraryToolbar(props: LibraryToolbarProps) {
  const t = useT();
  const utilityView = useAppStore((s) => s.libraryUtilityView);
  const viewMode = useAppStore((s) => s.libraryViewMode);
  const sortBy = useAppStore((s) => s.sortBy);
  const sortAsc = useAppStore((s) => s.sortAsc);
  const sortIndex = sortOptionIndex(sortBy, sortAsc);
  return (
    <div className="flex flex-col gap-3">
      <div className="flex flex-wrap items-center gap-2" role="group" aria-label={t("library.utilityStripLabel")}>
        <span className="text-xs font-semibold uppercase tracking-wide text-sorvi-muted">{t("library.utilityStripLabel")}</span>
        {kUtilityViews.map((view) => (
          <Chip key={view.id} active={utilityView === view.id} onClick={() => props.onUtilityView(view.id)}>
            {t(view.label)}
          </Chip>
        ))}
        {props.separateUtilityCaptures ? null : <span className="text-xs text-sorvi-muted">{t("library.utilityMergedHint")}</span>}
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <div className="flex gap-1 rounded-full border border-sorvi-border bg-white/60 p-1" role="group" aria-label={t("header.gridView")}>
          {kViews.map(({ id, label, icon: Icon, title }) => (
            <Chip key={id} active={viewMode === id} title={title ? t(title) : undefined} onClick={() => props.onViewMode(id)} className="border-transparent">
              <Icon className="size-3.5" aria-hidden />
              {t(label)}
            </Chip>
          ))}
        </div>
        <div className="flex flex-wrap gap-2">
          {kQuickChips.map((chip) => (
            <Chip key={chip.id} active={props.activeChip === chip.id} onClick={() => props.onQuickChip(chip.id)}>
              {t(chip.label)}
            </Chip>
          ))}
          <Chip active={props.filterPanelOpen} onClick={props.onToggleFilters}>
            <SlidersHorizontal className="size-3.5" aria-hidden />
            {t("libraryScreen.moreFilters")}
          </Chip>
        </div>
        <label className="ms-auto flex items-center gap-2 text-sm">
          <span className="text-sorvi-muted">{t("libraryScreen.sortLabel")}</span>
          <select
            value={sortIndex < 0 ? "" : String(sortIndex)}
            onChange={(event) => {
              const option = kSortOptions[Number(event.target.value)];
              if (option) props.onSort(option.sortBy, option.ascending);
            }}
            className="rounded-xl border border-sorvi-border bg-sorvi-elevated-high px-3 py-1.5"
          >
            {sortIndex < 0 ? <option value="" /> : null}
            {kSortOptions.map((option, index) => (
              <option key={option.label} value={String(index)}>
                {t(option.label)}
              </option>
            ))}
          </select>
        </label>
      </div>
    </div>
  );
}
