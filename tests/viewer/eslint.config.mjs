// The lint of scripts/check-js: the viewer's scripts, which share the page's one global scope,
// and the Node.js scripts that test it.
import js from "@eslint/js";

// What the viewer's scripts take from the browser, and nothing more: a stray `name` or
// `status` would otherwise quietly read the window's. Each script names the viewer's
// namespaces it uses in a `/* global */` comment and its own in `/* exported */`.
const page = {
  atob: "readonly",
  document: "readonly",
  DOMPoint: "readonly",
  HTMLSelectElement: "readonly",
  performance: "readonly",
  requestAnimationFrame: "readonly",
  ResizeObserver: "readonly",
  setTimeout: "readonly",
  TextDecoder: "readonly",
  window: "readonly",
};

// Node.js, and the page's own names in the functions the tests run inside it.
const tests = {
  Buffer: "readonly",
  console: "readonly",
  document: "readonly",
  performance: "readonly",
  process: "readonly",
  window: "readonly",
};

export default [
  js.configs.recommended,
  {
    files: ["**/viewer/*.js"],
    languageOptions: { ecmaVersion: "latest", sourceType: "script", globals: page },
    // A local name that hides a namespace's or a helper's reads as the other one.
    rules: { "no-shadow": ["error", { builtinGlobals: true }] },
  },
  {
    files: ["**/tests/viewer/**/*.mjs"],
    languageOptions: { ecmaVersion: "latest", sourceType: "module", globals: tests },
  },
  {
    rules: {
      "no-undef": "error",
      "no-unused-vars": ["error", { vars: "all", args: "after-used", caughtErrors: "all" }],
    },
  },
];
