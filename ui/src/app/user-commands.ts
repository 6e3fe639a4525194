// The user's keyboard commands, one small object each: the key it answers to, when it
// applies, and what it does. The keyboard hook runs the first command that applies
// and suppresses the key's default action.
//
// No command takes a key typed into a text field: "?" and the arrows are text there.

import { useAppStore } from "@/store/app-store";
import { useGridLists } from "./media-list";
import { closeLightbox, openBrowsedLightbox, showLightboxItem } from "./viewer-actions";
import { patchShell, shell } from "./shell-store";

export interface UserCommand {
  name: string;
  // The i18n key of the command's description, for the shortcuts overlay.
  label: string;
  applies(event: KeyboardEvent): boolean;
  perform(): void;
}

const kNonTextInputs = new Set(["button", "checkbox", "color", "file", "image", "radio", "range", "reset", "submit"]);

export function isTextField(target: EventTarget | null): boolean {
  if (!(target instanceof HTMLElement)) return false;
  if (target.isContentEditable) return true;
  if (target instanceof HTMLTextAreaElement) return true;
  return target instanceof HTMLInputElement && !kNonTextInputs.has(target.type);
}

const plainKey = (event: KeyboardEvent, key: string) =>
  event.key === key && !event.ctrlKey && !event.metaKey && !event.altKey && !isTextField(event.target);

const librarySource = () => useGridLists.getState().library?.source ?? null;

// The library's arrow keys work while nothing covers the grid.
function libraryKeysLive(): boolean {
  const app = useAppStore.getState();
  const s = shell();
  const onboardingShown = app.onboardingOpen && app.settings !== null;
  const total = librarySource()?.total() ?? 0;
  return app.tab === "library" && !s.lightbox && !s.helpOpen && !onboardingShown && total > 0;
}

// The selected item's position in the library's list, or -1.
function selectedPosition(): number {
  const selected = useAppStore.getState().selected;
  return selected ? librarySource()?.positionOf(selected.id) ?? -1 : -1;
}

// Steps through the whole list, loading the item stepped to when it is not at hand.
async function moveSelection(step: 1 | -1): Promise<void> {
  const source = librarySource();
  if (!source) return;
  const { selected } = useAppStore.getState();
  const index = selectedPosition();
  const last = source.total() - 1;
  let next: number;
  if (index < 0) next = step === 1 && selected === null ? Math.min(1, last) : 0;
  else next = Math.min(last, Math.max(0, index + step));
  const item = await source.load(next);
  if (item) useAppStore.getState().setSelected(item);
}

// The viewer's arrow keys: one step through its list, stopping at either end.
function viewerStepApplies(event: KeyboardEvent, key: string): boolean {
  return plainKey(event, key) && shell().lightbox !== null && !shell().helpOpen;
}

function stepViewer(step: 1 | -1): void {
  const lightbox = shell().lightbox;
  if (lightbox) showLightboxItem(lightbox.index + step);
}

export const kUserCommands: UserCommand[] = [
  {
    name: "toggle-help",
    label: "help.toggle",
    applies: (event) => plainKey(event, "?"),
    perform: () => patchShell({ helpOpen: !shell().helpOpen }),
  },
  {
    name: "close-viewer",
    label: "common.close",
    applies: (event) => event.key === "Escape" && shell().lightbox !== null && !shell().helpOpen,
    perform: closeLightbox,
  },
  {
    name: "viewer-next",
    label: "lightbox.nextItem",
    applies: (event) => viewerStepApplies(event, "ArrowRight"),
    perform: () => stepViewer(1),
  },
  {
    name: "viewer-previous",
    label: "lightbox.prevItem",
    applies: (event) => viewerStepApplies(event, "ArrowLeft"),
    perform: () => stepViewer(-1),
  },
  {
    name: "library-next",
    label: "help.library",
    applies: (event) => plainKey(event, "ArrowRight") && libraryKeysLive(),
    perform: () => void moveSelection(1),
  },
  {
    name: "library-previous",
    label: "help.library",
    applies: (event) => plainKey(event, "ArrowLeft") && libraryKeysLive(),
    perform: () => void moveSelection(-1),
  },
  {
    name: "library-open",
    label: "help.library",
    applies: (event) => plainKey(event, "Enter") && libraryKeysLive() && selectedPosition() >= 0,
    perform: () => {
      const source = librarySource();
      if (source) openBrowsedLightbox(source, selectedPosition());
    },
  },
];

// Runs the first command that takes the key; true when one did.
export function runUserCommand(event: KeyboardEvent, commands: UserCommand[] = kUserCommands): boolean {
  const command = commands.find((c) => c.applies(event));
  if (!command) return false;
  event.preventDefault();
  command.perform();
  return true;
}
