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

export function LibraryHeader(props: LibraryHeaderProps) {
  const t = useT();
  const searchQuery = useAppStore((s) => s.searchQuery);
  const setSearchQuery = useAppStore((s) => s.setSearchQuery);
  const outline = "inline-flex items-center gap-2 rounded-full border border-sorvi-border bg-white/70 px-4 py-2 text-sm font-semibold disabled:opacity-50";
  return (
    <header className="flex flex-col gap-4">
      <div>
        <h1 className="font-serif text-3xl text-sorvi-ink">{t("libraryScreen.title")}</h1>
        <p className="mt-1 text-sm text-sorvi-muted">{t("libraryScreen.subtitle")}</p>
      </div>
      <div className="flex flex-wrap items-center gap-3">
        <SearchField
          label={t("libraryScreen.searchPlaceholder")}
          value={searchQuery}
          onChange={setSearchQuery}
          onEnter={props.onSearch}
          className="min-w-64 flex-1"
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
          className={props.selectionMode ? "sorvi-cta rounded-full px-4 py-2 text-sm font-semibold" : outline}
        >
          {props.selectionMode ? t("exportScreen.doneSelecting") : t("exportScreen.selectForExport")}
        </button>
      </div>
    </header>
  );
}
