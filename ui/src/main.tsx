import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { Shell } from "@/app/shell";
import { patchShell } from "@/app/shell-store";
import { createLoopbackHost, installExternalLinks, installHost, readTelemetry } from "@/platform";
import "./index.css";

installHost(createLoopbackHost());
installExternalLinks();
patchShell({ telemetry: readTelemetry() });

const root = document.getElementById("root");
if (!root) throw new Error("the page has no #root element");
createRoot(root).render(
  <StrictMode>
    <Shell />
  </StrictMode>,
);
