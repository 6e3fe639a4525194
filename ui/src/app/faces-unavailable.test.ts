import { describe, expect, it } from "vitest";
import type { AiPrefetchStatus, EnrichmentDone } from "@/types/records";
import { facesUnavailable } from "./faces-unavailable";

const status = (overrides: Partial<AiPrefetchStatus>): AiPrefetchStatus => ({
  running: false,
  faceReady: false,
  clipReady: true,
  pythonReady: true,
  lastError: "prefetch: Could not resolve host",
  ...overrides,
});
const failedRun: EnrichmentDone = { sessionId: "e", ok: false, error: "run: Could not resolve host" };

describe("why people cannot be found", () => {
  it.each([
    ["not known yet", null, null, null],
    ["still being prepared", status({ running: true }), failedRun, null],
    ["the models are there", status({ faceReady: true }), failedRun, null],
    ["the preparation failed", status({}), null, "prefetch: Could not resolve host"],
    ["a run then ended on them", status({}), failedRun, "run: Could not resolve host"],
    ["a run that went well says nothing", status({}), { sessionId: "e", ok: true }, "prefetch: Could not resolve host"],
    ["no cause told", status({ lastError: null }), null, ""],
    [
      "only the cause after the core's own words",
      status({ lastError: "Sorvi could not download the face models. Try again. Cause: GET https://m/f.onnx: timeout" }),
      null,
      "GET https://m/f.onnx: timeout",
    ],
  ])("%s", (_name, ai, run, cause) => {
    expect(facesUnavailable(ai, run)).toBe(cause);
  });
});
