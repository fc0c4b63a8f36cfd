// The check that a page's scripts keep to the viewer's rule: the scripts embed_page.cmake
// inlines share one global scope, in which each `x.js` declares only its frozen namespace `X`,
// and the last one starts the page and declares nothing.
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

// The page's scripts as embed_page.cmake marks them in it, in their order.
function pageScripts(html) {
  const marks = fs.readFileSync(html, "utf8").matchAll(/^\/\/ ---- (\w+)\.js$/gm);
  return [...marks].map((m) => m[1]);
}

// Checks the page `html`, open in `page`: its scripts end with `starter`, its top-level names
// are exactly the other scripts' namespaces, each a frozen object, and the window gains exactly
// the properties `windowAdds` over an empty page, which is written into the folder `work`.
export async function assertNamespaces(context, page, html, { starter, windowAdds, work }) {
  const scripts = pageScripts(html);
  assert.ok(scripts.length >= 2 && scripts.at(-1) === starter, "scripts: " + scripts.join());
  const namespaces = scripts.slice(0, -1).map((n) => n[0].toUpperCase() + n.slice(1));

  const cdp = await context.newCDPSession(page);
  const { names } = await cdp.send("Runtime.globalLexicalScopeNames");
  await cdp.detach();
  assert.deepEqual(names.slice().sort(), namespaces.slice().sort(), "top-level names");
  const kinds = await page.evaluate(
    "[" + names.map((n) => `typeof ${n} === "object" && Object.isFrozen(${n})`).join(",") + "]",
  );
  assert.deepEqual(
    kinds,
    names.map(() => true),
    "every namespace a frozen object: " + names,
  );

  // Functions and `var`s at the top level of a script would show up on the window instead.
  // An empty page from a file has the same browser's names to compare with.
  const empty = path.join(work, "empty.html");
  fs.writeFileSync(empty, "<!DOCTYPE html><title>empty</title>\n");
  const blank = await context.newPage();
  await blank.goto(pathToFileURL(empty).href);
  const windowNames = (p) => p.evaluate(() => Object.getOwnPropertyNames(window));
  const before = new Set(await windowNames(blank));
  await blank.close();
  const added = (await windowNames(page)).filter((n) => !before.has(n));
  assert.deepEqual(added.sort(), windowAdds.slice().sort(), "window properties the page adds");
}
