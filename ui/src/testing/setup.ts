import { cleanup, configure } from "@testing-library/react";
import { afterEach } from "vitest";

// findBy* and waitFor wait for a condition, not a time: on a busy machine a render can
// take longer than the library's default second, so they wait as long as a test may.
configure({ asyncUtilTimeout: 15_000 });

afterEach(() => {
  cleanup();
});
