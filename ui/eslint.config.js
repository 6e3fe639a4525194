import { readdirSync } from "node:fs";
import js from "@eslint/js";
import importPlugin from "eslint-plugin-import";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

// Imports flow one way: shared code (components, lib, platform, store, types,
// testing) -> features -> app. Features never import each other.
const features = readdirSync(new URL("./src/features", import.meta.url), { withFileTypes: true })
  .filter((entry) => entry.isDirectory())
  .map((entry) => entry.name);

const featureZones = features.map((feature) => ({
  target: `./src/features/${feature}`,
  from: "./src/features",
  except: [`./${feature}`],
  message: "Features never import each other; share through src/components or src/lib.",
}));

const sharedFolders = ["components", "lib", "platform", "store", "types"];
const sharedZones = sharedFolders.map((folder) => ({
  target: `./src/${folder}`,
  from: ["./src/features", "./src/app"],
  message: "Shared code knows no feature and no shell.",
}));

// Only src/platform talks to the host.
const hostGlobals = ["fetch", "EventSource", "XMLHttpRequest", "WebSocket", "localStorage", "sessionStorage"].map(
  (name) => ({ name, message: "Only src/platform talks to the host." }),
);

// User text is rendered as text, never as markup.
const markupSyntax = [
  {
    selector: "JSXAttribute[name.name='dangerouslySetInnerHTML']",
    message: "User text is rendered as text, never as markup.",
  },
  {
    selector: "AssignmentExpression[left.property.name=/^(innerHTML|outerHTML)$/]",
    message: "User text is rendered as text, never as markup.",
  },
];

// Numbers, dates and sorted names follow the interface language, never the browser's:
// they go through src/lib/i18n/locale-format.ts.
const localeMessage = "Format numbers, dates and name order with src/lib/i18n/locale-format.ts, in the interface language.";
const browserLocaleSyntax = [
  { selector: "CallExpression[callee.property.name=/^(toLocaleString|toLocaleDateString|toLocaleTimeString|toFixed|localeCompare)$/]", message: localeMessage },
  { selector: "NewExpression[callee.object.name='Intl']", message: localeMessage },
  { selector: "CallExpression[callee.object.name='Intl']", message: localeMessage },
];

export default tseslint.config(
  { ignores: ["dist", "node_modules"] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  { files: ["**/*.{js,mjs}"], languageOptions: { globals: globals.node } },
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: { globals: { ...globals.browser, ...globals.node } },
    plugins: { import: importPlugin, "react-hooks": reactHooks },
    settings: {
      "import/resolver": { typescript: { project: "./tsconfig.json" } },
      "import/parsers": { "@typescript-eslint/parser": [".ts", ".tsx"] },
    },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
      "import/no-cycle": "error",
      "import/no-restricted-paths": [
        "error",
        {
          zones: [
            ...featureZones,
            ...sharedZones,
            { target: "./src/features", from: "./src/app", message: "Features never import the shell." },
          ],
        },
      ],
      "@typescript-eslint/no-unused-vars": ["error", { argsIgnorePattern: "^_" }],
      "no-restricted-syntax": ["error", ...markupSyntax],
    },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/**/*.test.ts", "src/lib/i18n/locale-format.ts", "src/lib/i18n/translate.ts"],
    rules: { "no-restricted-syntax": ["error", ...markupSyntax, ...browserLocaleSyntax] },
  },
  {
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["src/platform/**"],
    rules: {
      "no-restricted-globals": ["error", ...hostGlobals],
      "no-restricted-properties": [
        "error",
        ...["fetch", "localStorage", "sessionStorage", "EventSource"].map((property) => ({
          object: "window",
          property,
          message: "Only src/platform talks to the host.",
        })),
      ],
    },
  },
);
