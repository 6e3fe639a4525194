// Puts every store and the interface language back to their start, with a new fake
// host installed, so each test starts clean.

import { resetGridLists } from "@/app/media-list";
import { resetShellStore } from "@/app/shell-store";
import { switchLanguage } from "@/lib/i18n/i18n";
import { installHost } from "@/platform/host";
import { resetAppStore } from "@/store/app-store";
import { FakeHost } from "./fake-host";

export function freshState(): FakeHost {
  resetAppStore();
  resetShellStore();
  resetGridLists();
  switchLanguage("en");
  const host = new FakeHost();
  installHost(host);
  return host;
}
