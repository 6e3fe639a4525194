// The hooks the map suites share: one geotagged library for the file, and the
// browsers (each test starts its own, with the WebGL it needs) and cores a test
// started, closed after it.

import { rm } from "node:fs/promises";
import { afterAll, afterEach, beforeAll } from "vitest";
import { openApp, showTab, type App, type AppOptions } from "./app";
import { openBrowser, type Browser } from "./browser";
import type { RunningCore } from "./core-process";
import { makeGeoLibrary, namePlaces } from "./geo-library";

export const kSwiftShader = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader"];
export const kNoWebGl = ["--disable-webgl", "--disable-webgl2"];

export interface MapApp extends App {
  browser: Browser;
  // Every request of the browser's pages and workers since it started.
  requests: string[];
}

export interface MapSuite {
  // Opens the app in a new browser with the given flags on the named geotagged
  // library; `prepare` runs after the place names are written.
  open(flags: string[], options?: AppOptions): Promise<MapApp>;
}

export function mapSuite(): MapSuite {
  let library = "";
  const browsers: Browser[] = [];
  const cores: RunningCore[] = [];
  beforeAll(async () => {
    library = await makeGeoLibrary();
  });
  afterEach(async () => {
    await Promise.all(cores.splice(0).map((core) => core.stop()));
    await Promise.all(browsers.splice(0).map((browser) => browser.close()));
  });
  afterAll(async () => {
    if (library) await rm(library, { recursive: true, force: true });
  });
  return {
    async open(flags, options = {}) {
      const browser = await openBrowser(flags);
      browsers.push(browser);
      const requests: string[] = [];
      await browser.context.route("**/*", (route) => {
        requests.push(route.request().url());
        return route.continue();
      });
      const app = await openApp(browser, cores, {
        library,
        ...options,
        prepare: (core) => {
          namePlaces(core.dataDir);
          return options.prepare?.(core);
        },
      });
      return { ...app, browser, requests };
    },
  };
}

export const showMap = (app: App) => showTab(app.page, "Map");

// The requests that went anywhere but the core's own origin.
export const offOrigin = (app: MapApp) => app.requests.filter((url) => !url.startsWith(`${app.core.origin}/`));
