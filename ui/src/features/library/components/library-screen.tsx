import { ScreenFrame } from "@/components/screen-frame";
import { useT } from "@/lib/i18n/i18n";
import { useAppStore } from "@/store/app-store";

interface LibraryScreenProps {
  onSearch: () => void;
}

// The library screen's frame: its header with the search field. The grid, filters and
// selection arrive with the screen's own work.
export function LibraryScreen({ onSearch }: LibraryScreenProps) {
  const t = useT();
  const searchQuery = useAppStore((s) => s.searchQuery);
  const setSearchQuery = useAppStore((s) => s.setSearchQuery);
  return (
    <ScreenFrame title={t("libraryScreen.title")} subtitle={t("libraryScreen.subtitle")}>
      <input
        type="search"
        value={searchQuery}
        placeholder={t("libraryScreen.searchPlaceholder")}
        aria-label={t("libraryScreen.searchPlaceholder")}
        onChange={(event) => setSearchQuery(event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter") onSearch();
        }}
        className="sorvi-glass w-full max-w-xl rounded-2xl px-4 py-3 text-sm placeholder:text-sorvi-muted"
      />
    </ScreenFrame>
  );
}
