import { FolderPlus, ScanLine } from "lucide-react";
import { SearchField } from "@/components/search-field";
import { useT } from "@/lib/i18n/i18n";
import { useAppStore } from "@/store/app-store";

interface LibraryHeaderProps {
  selectionMode: boolean;
  scanOrEnrichBusy: boolean;
  onSearch: () => void;
  onAddFolder: () => void;
  onScanLibrary: () => void;
  onToggleSelection: () => void;
}

// The title, the search and the library's actions, kept low so that the grid starts
// high on the screen; they scroll away with it.
export function LibraryHeader(props: LibraryHeaderProps) {
  const t = useT();
  const searchQuery = useAppStore((s) => s.searchQuery);
  const setSearchQuery = useAppStore((s) => s.setSearchQuery);
  const outline = "inline-flex items-center gap-2 rounded-full border border-sorvi-border bg-white/70 px-3.5 py-1.5 text-sm font-semibold disabled:opacity-50";
  return (
    <header className="flex flex-col gap-3">
      <div className="flex flex-wrap items-baseline gap-x-3 gap-y-1">
        <h1 className="font-serif text-2xl text-sorvi-ink">{t("libraryScreen.title")}</h1>
        <p className="text-sm text-sorvi-muted">{t("libraryScreen.subtitle")}</p>
      </div>
      <div className="flex flex-wrap items-center gap-2">
        <SearchField
          label={t("libraryScreen.searchPlaceholder")}
          value={searchQuery}
          onChange={setSearchQuery}
          onEnter={props.onSearch}
          className="flex-1"
        />
        <button type="button" onClick={props.onAddFolder} className={outline}>
          <FolderPlus className="size-4" aria-hidden />
          {t("libraryScreen.addFolder")}
        </button>
        <button type="button" onClick={props.onScanLibrary} disabled={props.scanOrEnrichBusy} className={outline}>
          <ScanLine className="size-4" aria-hidden />
          {t("libraryScreen.scanLibrary")}
        </button>
        <button
          type="button"
          aria-pressed={props.selectionMode}
          onClick={props.onToggleSelection}
          className={props.selectionMode ? "sorvi-cta rounded-full px-3.5 py-1.5 text-sm font-semibold" : outline}
        >
          {props.selectionMode ? t("exportScreen.doneSelecting") : t("exportScreen.selectForExport")}
        </button>
      </div>
    </header>
  );
}
