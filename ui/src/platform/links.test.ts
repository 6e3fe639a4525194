import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { FakeHost } from "@/testing/fake-host";
import { installHost } from "./host";
import { installExternalLinks } from "./links";

describe("external links", () => {
  let host: FakeHost;
  let remove: () => void;
  beforeEach(() => {
    host = new FakeHost();
    installHost(host);
    remove = installExternalLinks();
  });
  afterEach(() => {
    remove();
    document.body.replaceChildren();
  });

  function click(href: string, target: string, init: MouseEventInit = {}) {
    const anchor = document.createElement("a");
    anchor.href = href;
    anchor.target = target;
    const label = document.createElement("span");
    anchor.append(label);
    document.body.append(anchor);
    const event = new MouseEvent("click", { bubbles: true, cancelable: true, button: 0, ...init });
    label.dispatchEvent(event);
    return event.defaultPrevented;
  }

  it.each([
    ["opens a _blank https link", "https://example.org/a", "_blank", {}, true],
    ["opens a _blank mail link", "mailto:help@example.org", "_blank", {}, true],
    ["opens a plain https link clicked with Ctrl", "https://example.org/", "", { ctrlKey: true }, true],
    ["leaves a plain https link to the page", "https://example.org/", "", {}, false],
    ["leaves a _blank link clicked with Meta", "https://example.org/", "_blank", { metaKey: true }, false],
    ["refuses a _blank file link", "file:///etc/passwd", "_blank", {}, false],
    ["leaves a middle click", "https://example.org/", "_blank", { button: 1 }, false],
  ])("%s", (_name, href, target, init, opened) => {
    const openUrl = vi.spyOn(host, "openUrl");
    expect(click(href, target, init)).toBe(opened);
    expect(openUrl).toHaveBeenCalledTimes(opened ? 1 : 0);
  });
});
