import { PeopleScreen } from "@/features/people/components/people-screen";
import { useAppStore } from "@/store/app-store";
import { facesUnavailable } from "./faces-unavailable";
import { exportPerson, loadTrombinoscope, refreshAfterNaming, showFamilyTrips, showPersonInLibrary, showPersonMemories } from "./people-actions";
import { enrich } from "./scan-actions";
import { openLightbox } from "./viewer-actions";
import { useShellStore } from "./shell-store";

export function PeopleHost() {
  const aiStatus = useShellStore((s) => s.aiStatus);
  const lastRun = useShellStore((s) => s.enrichmentSummary);
  return (
    <PeopleScreen
      rows={useShellStore((s) => s.trombiRows)}
      people={useShellStore((s) => s.people)}
      figures={useShellStore((s) => s.peopleFigures)}
      loading={useShellStore((s) => s.trombiLoading)}
      scanOrEnrichBusy={useAppStore((s) => s.scan !== null || s.enrichment !== null)}
      facesUnavailable={facesUnavailable(aiStatus, lastRun)}
      onRefresh={() => void loadTrombinoscope()}
      onScanForPeople={() => void enrich("people", { switchTab: false })}
      onFilterByPerson={(personId) => void showPersonInLibrary(personId)}
      onBulkNamed={() => void refreshAfterNaming()}
      onViewMemories={(personId) => void showPersonMemories(personId)}
      onCreateExport={(personId) => void exportPerson(personId)}
      onOpenFamilyTrips={() => void showFamilyTrips()}
      onOpenPhoto={(items, item, onFacesUpdated) => openLightbox(items, item, { onFacesUpdated })}
      viewerOpen={useShellStore((s) => s.lightbox !== null)}
    />
  );
}
