// The only module that talks to the host: commands, events, local media, dialogs,
// links, the updater and local storage.

export * as core from "./commands";
export { onCoreEvent, type CoreEventName, type CoreEvents } from "./events";
export { alertText, answerShellDialog, confirmText, openFolder, openInPlayer, openUrl } from "./dialogs";
export { checkForUpdate, installUpdate, relaunch } from "./updater";
export {
  readDismissedUpdate,
  readNewestCalendarMonth,
  readSoftwareDrawing,
  readTelemetry,
  writeDismissedUpdate,
  writeNewestCalendarMonth,
  writeSoftwareDrawing,
  writeTelemetry,
} from "./storage";
export { assetUrl } from "./media-url";
export { CoreFailure } from "./core-failure";
export { installHost, type Host, type CoreEvent, type Unlisten, type DialogKind } from "./host";
export { createLoopbackHost } from "./loopback-host";
export { installExternalLinks } from "./links";
export { downloadText } from "./download";
