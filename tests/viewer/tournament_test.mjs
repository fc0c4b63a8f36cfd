// Browser test of the tournament page: writes pages for hand-made results with the library's
// writer, opens them in headless system Chromium and checks what a person would see, with
// every expectation taken from the results themselves.
// Usage: node tournament_test.mjs --write-page EXE --fixtures DIR --work DIR --screenshot PNG
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { assertQuiet, openPage, startBrowser } from "./browser.mjs";
import { assertNamespaces } from "./namespaces.mjs";

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2)
  args[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
for (const key of ["write-page", "fixtures", "work", "screenshot"]) {
  if (!args[key]) {
    console.error("missing --" + key);
    process.exit(2);
  }
}
const PIXEL_TOLERANCE = 1.5;

fs.rmSync(args.work, { recursive: true, force: true });
fs.mkdirSync(args.work, { recursive: true });
const folderUrl = pathToFileURL(args.work).href + "/";

// Writes `text` as results and makes its page with the writer under test.
function makePage(name, text) {
  const json = path.join(args.work, name + ".json");
  const html = path.join(args.work, name + ".html");
  fs.writeFileSync(json, text);
  const run = spawnSync(args["write-page"], [json, html], { encoding: "utf8" });
  assert.equal(run.status, 0, "write_tournament_page failed: " + run.stderr);
  return html;
}

const fixtures = ["tournament_round_robin", "tournament_gauntlet"].map((name) => {
  const text = fs.readFileSync(path.join(args.fixtures, name + ".json"), "utf8");
  return { name, results: JSON.parse(text), html: makePage(name, text) };
});

let browser;
let context;
before(async () => {
  browser = await startBrowser("tournament");
  context = browser.context;
});
after(async () => {
  if (browser) await browser.close();
});

const open = (html) => openPage(context, html, () => document.body.dataset.shown !== undefined);

// The rating list as drawn: per row, its label, texts, and the chart's shapes in page pixels.
function drawnRatings(page) {
  return page.evaluate(() => {
    const box = (e) => {
      const b = e.getBoundingClientRect();
      return { left: b.left, right: b.right, top: b.top, bottom: b.bottom, cx: b.x + b.width / 2 };
    };
    const axis = document.querySelector("#axis svg");
    return {
      ticks: [...axis.querySelectorAll(".tick")].map((t) => ({
        value: Number(t.textContent),
        x: box(t).cx,
      })),
      rows: [...document.querySelectorAll("#ratings .rating-row")].map((tr) => {
        const svg = tr.querySelector("svg");
        const los = tr.querySelector(".los");
        return {
          label: tr.querySelector(".label").textContent,
          elo: tr.querySelector(".elo").textContent,
          row: box(tr),
          svg: box(svg),
          dots: [...svg.querySelectorAll(".rating-dot")].map((d) => box(d).cx),
          caps: [...svg.querySelectorAll(".cap")].map((c) => box(c).cx),
          arrows: [...svg.querySelectorAll(".open-arrow")].map(box),
          openLabels: [...svg.querySelectorAll(".open-label")].map((t) => t.textContent).sort(),
          los: los ? { text: los.textContent, ...box(los) } : null,
        };
      }),
    };
  });
}

// Every label, wherever the page shows it, with whether it is isolated from the text around.
function drawnLabels(page) {
  return page.evaluate(() =>
    [...document.querySelectorAll(".label")].map((e) => ({
      text: e.textContent,
      tag: e.tagName,
      bidi: window.getComputedStyle(e).unicodeBidi,
    })),
  );
}

function drawnCrosstable(page) {
  return page.evaluate(() => {
    const rgb = (c) =>
      c
        .match(/\d+(\.\d+)?/g)
        .slice(0, 3)
        .map(Number);
    const table = document.getElementById("crosstable");
    return {
      columns: [...table.querySelectorAll("thead th .label")].map((e) => e.textContent),
      rows: [...table.querySelectorAll("tbody tr")].map((tr) => ({
        label: tr.querySelector("th .label").textContent,
        cells: [...tr.querySelectorAll("td")].map((td) => ({
          kind: td.className,
          points: td.querySelector(".points")?.textContent ?? null,
          score: td.querySelector(".score")?.textContent ?? null,
          text: td.textContent,
          background: rgb(window.getComputedStyle(td).backgroundColor),
          color: rgb(window.getComputedStyle(td).color),
          replays: td.querySelector("a")?.getAttribute("href") ?? null,
          replaysText: td.querySelector("a")?.textContent ?? null,
        })),
      })),
    };
  });
}

// The order of the grid: the rating list's, then the agents' not rated.
function expectedOrder(results) {
  const order = results.ratings.agents.map((a) => a.label);
  for (const a of results.agents) if (!order.includes(a.label)) order.push(a.label);
  return order;
}

const pairing = (results, agent, opponent) =>
  results.crosstable.find((c) => c.agent === agent && c.opponent === opponent);

function luminance([r, g, b]) {
  const channel = (v) => {
    const s = v / 255;
    return s <= 0.03928 ? s / 12.92 : ((s + 0.055) / 1.055) ** 2.4;
  };
  return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}

function contrast(a, b) {
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

for (const fixture of fixtures) {
  const { results } = fixture;

  test(`${fixture.name}: one chart row per rated agent, on a common Elo axis`, async () => {
    const opened = await open(fixture.html);
    const { page } = opened;
    assert.equal(await page.evaluate(() => document.body.dataset.shown), "results");
    const drawn = await drawnRatings(page);
    const rated = results.ratings.agents;
    assert.deepEqual(
      drawn.rows.map((r) => r.label),
      rated.map((a) => a.label),
    );
    // The axis: Elo per pixel from its first and last tick; the ticks between agree.
    assert.ok(drawn.ticks.length >= 2, "the axis needs ticks");
    const first = drawn.ticks[0];
    const last = drawn.ticks.at(-1);
    const perPixel = (last.value - first.value) / (last.x - first.x);
    assert.ok(perPixel > 0, "ticks grow to the right");
    const xOf = (v) => first.x + (v - first.value) / perPixel;
    for (const t of drawn.ticks)
      assert.ok(Math.abs(t.x - xOf(t.value)) < PIXEL_TOLERANCE, `tick ${t.value} off the scale`);
    rated.forEach((a, i) => {
      const row = drawn.rows[i];
      // The rating's dot where the axis says, or none for an open rating.
      if (a.elo === null) {
        assert.deepEqual(row.dots, [], a.label);
        assert.equal(row.elo, a.high === null ? "+inf" : "-inf", a.label);
      } else {
        assert.equal(row.dots.length, 1, a.label);
        assert.ok(Math.abs(row.dots[0] - xOf(a.elo)) < PIXEL_TOLERANCE, `${a.label}: dot`);
        assert.ok(Math.abs(Number(row.elo) - a.elo) < 0.05, `${a.label}: ${row.elo}`);
      }
      // Closed bounds end in a cap at their value.
      const closed = [a.low, a.high].filter((v) => v !== null);
      assert.equal(row.caps.length, closed.length, a.label);
      closed.forEach((v, k) =>
        assert.ok(Math.abs(row.caps[k] - xOf(v)) < PIXEL_TOLERANCE, `${a.label}: bound ${v}`),
      );
      // Open bounds: an arrow reaching the chart's edge on its side, labelled.
      const open = [];
      if (a.low === null) open.push("-inf");
      if (a.high === null) open.push("+inf");
      assert.deepEqual(row.openLabels, open.slice().sort(), a.label);
      assert.equal(row.arrows.length, open.length, a.label);
      if (a.low === null)
        assert.ok(row.arrows.some((b) => Math.abs(b.left - row.svg.left) < PIXEL_TOLERANCE));
      if (a.high === null)
        assert.ok(row.arrows.some((b) => Math.abs(b.right - row.svg.right) < PIXEL_TOLERANCE));
    });
    assertQuiet(opened);
    await page.close();
  });

  test(`${fixture.name}: the LOS of each agent over the next stands between their rows`, async () => {
    const opened = await open(fixture.html);
    const { page } = opened;
    const drawn = await drawnRatings(page);
    const rated = results.ratings.agents;
    drawn.rows.forEach((row, i) => {
      const next = rated[i + 1];
      const entry =
        next &&
        results.ratings.superiority.find(
          (s) => s.better === rated[i].label && s.worse === next.label,
        );
      if (!entry) {
        assert.equal(row.los, null, row.label);
        return;
      }
      assert.ok(row.los, `no LOS beside ${row.label}`);
      const shown = row.los.text;
      if (entry.los > 0.999 && entry.los < 1) assert.equal(shown, ">99.9 %");
      else assert.ok(Math.abs(parseFloat(shown) - entry.los * 100) <= 0.05, shown);
      const middle = (row.los.top + row.los.bottom) / 2;
      assert.ok(
        middle > (row.row.top + row.row.bottom) / 2 &&
          middle < (drawn.rows[i + 1].row.top + drawn.rows[i + 1].row.bottom) / 2,
        `the LOS of ${row.label} is not between its row and the next`,
      );
    });
    assertQuiet(opened);
    await page.close();
  });

  test(`${fixture.name}: the crosstable has a cell per pairing that played`, async () => {
    const opened = await open(fixture.html);
    const { page } = opened;
    const grid = await drawnCrosstable(page);
    const order = expectedOrder(results);
    assert.deepEqual(grid.columns, order);
    assert.deepEqual(
      grid.rows.map((r) => r.label),
      order,
    );
    grid.rows.forEach((row, i) => {
      assert.equal(row.cells.length, order.length, row.label);
      row.cells.forEach((cell, j) => {
        const entry = pairing(results, order[i], order[j]);
        const where = `${order[i]} against ${order[j]}`;
        if (i === j) {
          assert.equal(cell.kind, "self", where);
          assert.equal(cell.text, "", where);
        } else if (!entry) {
          assert.equal(cell.kind, "empty", where);
          assert.equal(cell.text, "", where);
        } else {
          assert.equal(cell.kind, "cell", where);
          assert.equal(cell.points, `${entry.points} / ${entry.games}`, where);
          assert.ok(Math.abs(parseFloat(cell.score) - entry.score * 100) <= 0.05, where);
          const kept = entry.replays?.length ?? 0;
          assert.equal(cell.replays !== null, kept > 0, where);
          if (kept > 0) assert.equal(cell.replaysText, kept === 1 ? "1 replay" : `${kept} replays`);
        }
      });
    });
    assertQuiet(opened);
    await page.close();
  });

  test(`${fixture.name}: cells go from red through neutral to green by score, text legible`, async () => {
    const opened = await open(fixture.html);
    const { page } = opened;
    const grid = await drawnCrosstable(page);
    const order = expectedOrder(results);
    const cells = grid.rows
      .flatMap((row, i) =>
        row.cells.map((cell, j) => ({ ...cell, entry: pairing(results, order[i], order[j]) })),
      )
      .filter((c) => c.kind === "cell")
      .sort((a, b) => a.entry.score - b.entry.score);
    const greenness = ([r, g]) => g - r;
    for (let k = 1; k < cells.length; ++k) {
      const [a, b] = [cells[k - 1], cells[k]];
      if (b.entry.score - a.entry.score >= 0.05)
        assert.ok(greenness(b.background) > greenness(a.background), `${a.score} vs ${b.score}`);
      else
        assert.ok(greenness(b.background) >= greenness(a.background), `${a.score} vs ${b.score}`);
    }
    for (const c of cells) {
      const [r, g, b] = c.background;
      if (c.entry.score === 0) assert.ok(r > g + 60 && r > b + 60, `red at 0: ${c.background}`);
      if (c.entry.score === 1) assert.ok(g > r + 60 && g > b + 30, `green at 1: ${c.background}`);
      if (c.entry.score === 0.5)
        assert.ok(Math.max(r, g, b) - Math.min(r, g, b) < 40, `neutral at 1/2: ${c.background}`);
      assert.ok(contrast(c.background, c.color) >= 4.5, `text on ${c.background}`);
    }
    assertQuiet(opened);
    await page.close();
  });

  test(`${fixture.name}: replays are linked only inside the page's folder`, async () => {
    const opened = await open(fixture.html);
    const { page } = opened;
    const pairings = await page.evaluate(() =>
      [...document.querySelectorAll("#crosstable a.replays-link")].map((a) => {
        const section = document.getElementById(a.getAttribute("href").slice(1));
        return {
          section: section !== null,
          items: section
            ? [...section.querySelectorAll("li")].map((li) => ({
                text: li.firstChild.textContent,
                href: li.querySelector("a")?.href ?? null,
              }))
            : [],
        };
      }),
    );
    const kept = results.crosstable.filter((c) => c.replays?.length > 0);
    assert.equal(pairings.length, kept.length);
    const shown = pairings.flatMap((p) => {
      assert.ok(p.section, "a replays link leads nowhere");
      return p.items;
    });
    assert.deepEqual(shown.map((s) => s.text).sort(), kept.flatMap((c) => c.replays).sort());
    for (const item of shown) {
      if (item.href === null) continue;
      // A link may only lead to a file below the page's folder.
      assert.ok(item.href.startsWith(folderUrl), `${item.text} links to ${item.href}`);
      const inside = decodeURIComponent(item.href.slice(folderUrl.length));
      assert.equal(inside, item.text, `${item.text} links elsewhere`);
    }
    // Every link on the page, the in-page ones too, stays in the folder.
    const hrefs = await page.evaluate(() => [...document.querySelectorAll("a")].map((a) => a.href));
    for (const href of hrefs) assert.ok(href.startsWith(folderUrl), href);
    assertQuiet(opened);
    await page.close();
  });
}

test("paths are linked when plain and inside the folder, shown as text otherwise", async () => {
  const { results, html } = fixtures[0];
  const opened = await open(html);
  const { page } = opened;
  const items = await page.evaluate(() =>
    [...document.querySelectorAll("#replays li")].map((li) => ({
      text: li.firstChild.textContent,
      linked: li.querySelector("a") !== null,
    })),
  );
  const cases = [
    { path: "game-3/replay.html", linked: true },
    { path: "game 7/r\u00e9play.html", linked: true },
    { path: "%2e%2e/%2e%2e/etc/passwd", linked: true },
    { path: "javascript:alert(1)", linked: false },
    { path: " JaVaScRiPt:alert(1)", linked: false },
    { path: "../../etc/passwd", linked: false },
    { path: "/etc/passwd", linked: false },
    { path: "games\\..\\..\\secret.html", linked: false },
    { path: "x/./../../up.html", linked: false },
  ];
  const inFixture = results.crosstable.flatMap((c) => c.replays ?? []);
  for (const c of cases) {
    assert.ok(inFixture.includes(c.path), `the fixture lacks ${c.path}`);
    const found = items.filter((i) => i.text === c.path);
    assert.ok(found.length > 0, `${c.path} is not shown`);
    for (const f of found) assert.equal(f.linked, c.linked, c.path);
  }
  // A kept replay's link opens it.
  fs.mkdirSync(path.join(args.work, "game-3"), { recursive: true });
  fs.writeFileSync(path.join(args.work, "game-3", "replay.html"), "<title>kept</title>");
  await page.click("#replays a.replay >> nth=0");
  await page.waitForURL(pathToFileURL(path.join(args.work, "game-3", "replay.html")).href);
  assertQuiet(opened);
  await page.close();
});

test("the shared scripts each add one frozen namespace; tournament.js adds no name", async () => {
  const { html } = fixtures[0];
  const opened = await open(html);
  const { page } = opened;
  await assertNamespaces(context, page, html, {
    starter: "tournament",
    windowAdds: [],
    work: args.work,
  });
  assertQuiet(opened);
  await page.close();
});

test("hostile labels and problems stay text: no markup, no script, no reordering", async () => {
  const { results, html } = fixtures[0];
  const opened = await open(html);
  const { page } = opened;
  const counts = await page.evaluate(() => ({
    img: document.querySelectorAll("img").length,
    b: document.querySelectorAll("#problems b").length,
    scripts: document.querySelectorAll("script").length,
  }));
  assert.deepEqual(counts, { img: 0, b: 0, scripts: 2 });
  const labels = await drawnLabels(page);
  for (const a of results.agents) {
    const shown = labels.filter((l) => l.text === a.label);
    // The rating list, the grid's row and column, the agents' table.
    assert.ok(shown.length >= 4, `${a.label} shown ${shown.length} times`);
  }
  for (const l of labels) {
    assert.equal(l.tag, "BDI", l.text);
    assert.equal(l.bidi, "isolate", l.text);
  }
  const problems = await page.locator("#problems li").allTextContents();
  assert.deepEqual(problems, results.problems);
  assert.equal(await page.isVisible("#problems"), true);
  await page.screenshot({ path: args.screenshot, fullPage: true });
  assertQuiet(opened);
  await page.close();
});

test("results that cannot be read say so instead of showing a page", async () => {
  const cases = [
    { name: "empty", text: "" },
    { name: "not-json", text: "round robin, 3 agents" },
    { name: "array", text: "[1, 2]" },
    { name: "cut-short", text: JSON.stringify(fixtures[0].results).slice(0, 200) },
  ];
  const pages = cases.map((c) => ({ name: c.name, html: makePage("fatal-" + c.name, c.text) }));
  // A page whose results are not base64 at all (edited by hand, say).
  const edited = path.join(args.work, "fatal-not-base64.html");
  const element = /(<script id="tournament-data"[^>]*>)[^<]*/;
  const good = fs.readFileSync(fixtures[0].html, "utf8");
  assert.match(good, element);
  fs.writeFileSync(edited, good.replace(element, "$1@@ not base64 @@"));
  pages.push({ name: "not-base64", html: edited, message: /not base64/ });
  for (const c of pages) {
    const opened = await open(c.html);
    const { page } = opened;
    assert.equal(await page.evaluate(() => document.body.dataset.shown), "fatal", c.name);
    assert.equal(await page.isVisible("#fatal"), true, c.name);
    assert.equal(await page.isVisible("#results"), false, c.name);
    const message = (await page.textContent("#fatal-message")).trim();
    assert.notEqual(message, "", c.name);
    if (c.message) assert.match(message, c.message, c.name);
    assertQuiet(opened);
    await page.close();
  }
});

test("results without ratings or crosstable still show what they hold", async () => {
  const results = {
    tournament: "round-robin",
    agents: [
      { label: "solo", games: 0, points: 0 },
      { label: "other", games: 0, points: 0 },
    ],
  };
  const opened = await open(makePage("bare", JSON.stringify(results)));
  const { page } = opened;
  assert.equal(await page.evaluate(() => document.body.dataset.shown), "results");
  assert.equal(await page.isVisible("#no-ratings"), true);
  assert.equal(await page.locator("#ratings .rating-row").count(), 0);
  const grid = await drawnCrosstable(page);
  assert.deepEqual(grid.columns, ["solo", "other"]);
  for (const row of grid.rows) for (const cell of row.cells) assert.equal(cell.text, "");
  assert.equal(await page.isVisible("#problems"), false);
  assert.equal(await page.isVisible("#replays-panel"), false);
  assertQuiet(opened);
  await page.close();
});
