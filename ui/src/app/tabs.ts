import { Activity, CalendarDays, FolderOutput, Heart, House, Images, Map, Settings, Sparkles, Users, type LucideIcon } from "lucide-react";
import type { TabId } from "@/store/app-store";

export interface TabEntry {
  id: TabId;
  labelKey: string;
  icon: LucideIcon;
}

// The screens in sidebar order.
export const kTabs: TabEntry[] = [
  { id: "home", labelKey: "home.sidebarNavHome", icon: House },
  { id: "library", labelKey: "home.sidebarNavLibrary", icon: Images },
  { id: "cleanup", labelKey: "home.sidebarNavCleanup", icon: Sparkles },
  { id: "people", labelKey: "home.sidebarNavPeople", icon: Users },
  { id: "memories", labelKey: "home.sidebarNavMemories", icon: Heart },
  { id: "time", labelKey: "home.sidebarNavTime", icon: CalendarDays },
  { id: "map", labelKey: "home.sidebarNavMap", icon: Map },
  { id: "export", labelKey: "home.sidebarNavExport", icon: FolderOutput },
  { id: "activity", labelKey: "home.sidebarNavActivity", icon: Activity },
  { id: "settings", labelKey: "home.sidebarNavSettings", icon: Settings },
];
