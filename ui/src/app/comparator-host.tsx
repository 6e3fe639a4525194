import { Comparator } from "@/features/viewer/components/comparator";
import { comparisonOf } from "@/lib/comparison";
import { useAppStore } from "@/store/app-store";
import { closeComparator, setDuplicateKeeper } from "./duplicate-actions";
import { useShellStore } from "./shell-store";

// The duplicate comparison over the shell; a new pair or keeper starts it afresh.
export function ComparatorHost() {
  const state = useShellStore((s) => s.comparator);
  const chosen = useShellStore((s) => (s.comparator ? s.duplicateKeepers[s.comparator.group.id] : undefined));
  const showMetrics = useAppStore((s) => s.settings?.advancedTools ?? false);
  if (!state) return null;
  const comparison = comparisonOf(state.group, chosen);
  if (!comparison) return null;
  const { left, right } = state;
  return (
    <Comparator
      key={`${state.group.id}:${left.id}:${right.id}:${comparison.initialKeeperId}`}
      left={left}
      right={right}
      suggestedKeeperId={comparison.suggestedKeeperId}
      initialKeeperId={comparison.initialKeeperId}
      onApplyKeeper={(id) => setDuplicateKeeper(state.group.id, id)}
      onClose={closeComparator}
      showTechnicalMetrics={showMetrics}
    />
  );
}
