// The headless system Chromium that the page tests and the load benchmark drive, and what the
// tests watch for on every page they open.
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

let chromium;
try {
  ({ chromium } = await import("playwright-core"));
} catch {
  console.error(
    "playwright-core is missing: run scripts/install-deps (it runs `npm ci` in tests/viewer)",
  );
  process.exit(1);
}

const CHROMIUM = process.env.CHROMIUM || "/usr/bin/chromium";

// Starts the browser on a fresh profile; close() ends it and removes the profile.
export async function startBrowser(name) {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "tamo-" + name + "-profile-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1440, height: 900 },
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
  const close = async () => {
    await context.close();
    fs.rmSync(profile, { recursive: true, force: true });
  };
  return { context, close };
}

// Opens a page and records every console error and warning, uncaught exception, dialog (an
// injected alert would open one) and request it makes; resolves once `ready` holds in it.
export async function openPage(context, html, ready) {
  const page = await context.newPage();
  const errors = [];
  const requests = [];
  page.on("console", (m) => {
    if (m.type() === "error" || m.type() === "warning") errors.push(m.type() + ": " + m.text());
  });
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("dialog", (d) => {
    errors.push("dialog: " + d.message());
    d.dismiss();
  });
  page.on("request", (r) => requests.push(r.url()));
  await page.goto(pathToFileURL(html).href);
  await page.waitForFunction(ready);
  return { page, errors, requests };
}

export function assertQuiet(opened) {
  assert.deepEqual(opened.errors, [], "console errors, warnings and dialogs");
  const foreign = opened.requests.filter((u) => !u.startsWith("file:") && !u.startsWith("data:"));
  assert.deepEqual(foreign, [], "the page must fetch nothing");
}
