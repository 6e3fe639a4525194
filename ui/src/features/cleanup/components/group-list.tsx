import { useVirtualizer } from "@tanstack/react-virtual";
import { useLayoutEffect, useRef, useState } from "react";
import { offsetWithin } from "@/components/media-grid/scroll-parent";
import type { KeeperMap } from "@/lib/duplicate-keepers";
import { keeperOf } from "@/lib/duplicate-keepers";
import type { DuplicateGroup } from "@/types/records";
import { GroupCard, type GroupCardProps } from "./group-card";

type CardActions = Omit<GroupCardProps, "group" | "keeperId">;

interface GroupListProps extends CardActions {
  groups: DuplicateGroup[];
  keepers: KeeperMap;
  // The element that scrolls the list; long lists draw only the groups near its view.
  scrollElement: HTMLElement | null;
}

const kPlainListMax = 8;
const kGroupEstimate = 420;
const kGroupGap = 24;

function VirtualGroups({ groups, keepers, scrollElement, ...actions }: GroupListProps & { scrollElement: HTMLElement }) {
  const rootRef = useRef<HTMLDivElement>(null);
  const [margin, setMargin] = useState(0);
  useLayoutEffect(() => {
    const root = rootRef.current;
    if (!root) return;
    const update = () => setMargin(Math.round(offsetWithin(root, scrollElement)));
    update();
    const observer = new ResizeObserver(update);
    observer.observe(scrollElement);
    return () => observer.disconnect();
  }, [scrollElement]);
  const virtualizer = useVirtualizer({
    count: groups.length,
    getScrollElement: () => scrollElement,
    estimateSize: () => kGroupEstimate + kGroupGap,
    overscan: 2,
    scrollMargin: margin,
  });
  return (
    <div ref={rootRef} className="relative w-full" style={{ height: virtualizer.getTotalSize() }}>
      {virtualizer.getVirtualItems().map((row) => {
        const group = groups[row.index];
        return (
          <div
            key={group.id}
            data-index={row.index}
            ref={virtualizer.measureElement}
            className="absolute inset-x-0 top-0"
            style={{ transform: `translateY(${row.start - margin}px)`, paddingBottom: kGroupGap }}
          >
            <GroupCard group={group} keeperId={keeperOf(group, keepers)} {...actions} />
          </div>
        );
      })}
    </div>
  );
}

// Duplicate groups one under another; more than eight are drawn only near the view.
export function GroupList(props: GroupListProps) {
  const { groups, keepers, scrollElement, ...actions } = props;
  if (groups.length > kPlainListMax && scrollElement) return <VirtualGroups {...props} scrollElement={scrollElement} />;
  return (
    <div className="flex flex-col gap-6">
      {groups.map((group) => (
        <GroupCard key={group.id} group={group} keeperId={keeperOf(group, keepers)} {...actions} />
      ))}
    </div>
  );
}
