import { ActivityScreen } from "@/features/activity/components/activity-screen";
import { reloadManifests } from "./export-actions";
import { undo } from "./activity-actions";
import { useShellStore } from "./shell-store";
import { useActivityEntries } from "./use-activity-entries";

export function ActivityHost() {
  return (
    <ActivityScreen
      manifests={useShellStore((s) => s.manifests)}
      entries={useActivityEntries()}
      loading={useShellStore((s) => s.loading)}
      onUndo={(id) => void undo(id)}
      onRefresh={() => void reloadManifests()}
    />
  );
}
