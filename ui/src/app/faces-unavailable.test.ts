import { describe, expect, it } from "vitest";
import type { AiPrefetchStatus, EnrichmentDone } from "@/types/records";
import { facesUnavailable } from "./faces-unavailable";

const status = (overrides: Partial<AiPrefetchStatus>): AiPrefetchStatus => ({
  running: false,
  faceReady: false,
  clipReady: true,
  pythonReady: true,
  lastError: "prefetch: Could not resolve host",
  pythonMissing: false,
  ...overrides,
});
const failedRun: EnrichmentDone = { sessionId: "e", ok: false, error: "run: Could not resolve host" };

describe("why people cannot be found", () => {
  it.each([
    ["not known yet", null, null, null],
    ["still being prepared", status({ running: true }), failedRun, null],
    ["everything is there", status({ faceReady: true }), failedRun, null],
    ["the preparation failed", status({}), null, { missing: "models", cause: "prefetch: Could not resolve host" }],
    ["a run then ended on them", status({}), failedRun, { missing: "models", cause: "run: Could not resolve host" }],
    ["a run that went well says nothing", status({}), { sessionId: "e", ok: true }, { missing: "models", cause: "prefetch: Could not resolve host" }],
    ["no cause told", status({ lastError: null }), null, { missing: "models", cause: "" }],
    [
      "only the cause after the core's own words",
      status({ lastError: "Sorvi could not download the face models. Try again. Cause: GET https://m/f.onnx: timeout" }),
      null,
      { missing: "models", cause: "GET https://m/f.onnx: timeout" },
    ],
    // Regression: with no Python on the computer the screen blamed the downloads.
    [
      "no Python, the models there or not",
      status({ faceReady: true, pythonReady: false, pythonMissing: true, lastError: "Sorvi needs Python. Cause: no python3" }),
      null,
      { missing: "python", cause: "no python3" },
    ],
    [
      "Python there, its packages not downloaded",
      status({ pythonReady: false, lastError: "Sorvi could not download. Cause: pip install failed: offline" }),
      null,
      { missing: "packages", cause: "pip install failed: offline" },
    ],
  ])("%s", (_name, ai, run, expected) => {
    expect(facesUnavailable(ai, run)).toEqual(expected);
  });
});
