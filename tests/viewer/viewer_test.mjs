// Browser test of the replay viewer: makes pages with tamo_view, opens them in headless
// system Chromium and checks what a person would see and do.
// Usage: node viewer_test.mjs --tamo-view EXE --replay REPLAY.jsonl --work DIR --screenshot PNG
//          --explained REPLAY.jsonl,EXPLAIN.jsonl [--explained ...]
//          --from-position REPLAY.jsonl,EXPLAIN.jsonl
// Each --explained pair is a replay and its explanations; the explanation checks pick their
// cases from what the explanations hold, so any pair in the format can be given. The
// --from-position pair is a match played from a recorded position (tamo_match --from) and
// its explanations.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";

import { assertQuiet, openPage, startBrowser } from "./browser.mjs";
import { assertNamespaces } from "./namespaces.mjs";

const args = { explained: [] };
for (let i = 2; i + 1 < process.argv.length; i += 2) {
  const key = process.argv[i].replace(/^--/, "");
  if (key === "explained") args.explained.push(process.argv[i + 1]);
  else args[key] = process.argv[i + 1];
}
if (args.explained.length === 0) args.explained = "";
for (const key of ["tamo-view", "replay", "work", "screenshot", "explained", "from-position"]) {
  if (!args[key]) {
    console.error("missing --" + key);
    process.exit(2);
  }
}
const PIXEL_TOLERANCE = 1.5;

const replayText = fs.readFileSync(args.replay, "utf8");
const records = replayText
  .split("\n")
  .filter((l) => l.trim() !== "")
  .map((l) => JSON.parse(l));
const header = records[0];
const ticks = records.filter((r) => r.type === "tick");
assert.equal(header.type, "header", "the test replay must start with its header");
assert.ok(ticks.length >= 20, "the test replay needs at least 20 ticks");
const replayLines = replayText.split("\n").filter((l) => l !== "");

fs.rmSync(args.work, { recursive: true, force: true });
fs.mkdirSync(args.work, { recursive: true });

function tamoView(...argv) {
  return spawnSync(args["tamo-view"], argv, { encoding: "utf8" });
}

// Writes `text` as a replay and makes its page with tamo_view.
function makePage(name, text) {
  const jsonl = path.join(args.work, name + ".jsonl");
  const html = path.join(args.work, name + ".html");
  fs.writeFileSync(jsonl, text);
  const run = tamoView(jsonl, "-o", html);
  assert.equal(run.status, 0, "tamo_view failed: " + run.stderr);
  return html;
}

// Checks that tamo_view, run with `argv`, refuses `file` (the replay, or the explanations it
// is given) for a line that is not JSON, naming the file and then `where` ("LINE: problem"),
// and writes no page.
function assertRefused(argv, file, where) {
  const html = path.join(args.work, "refused.html");
  const run = tamoView(...argv, "-o", html);
  assert.equal(run.status, 1, run.stderr);
  assert.ok(run.stderr.startsWith("tamo_view: " + file + ":" + where), run.stderr);
  assert.equal(fs.existsSync(html), false);
}

// The page `html` with its embedded block `id` replaced by `text`, as if edited by hand after
// tamo_view wrote it: tamo_view writes no page of a file with a line that is not JSON, yet a
// page that holds one must still say what is wrong with it.
function editedPage(name, html, id, text) {
  const element = new RegExp(`(<script id="${id}" type="application/octet-stream">)[^<]*`);
  const base64 = Buffer.from(text, "utf8").toString("base64");
  const edited = path.join(args.work, name + ".html");
  fs.writeFileSync(edited, fs.readFileSync(html, "utf8").replace(element, "$1" + base64));
  return edited;
}

let browser;
let context;
before(async () => {
  browser = await startBrowser("viewer");
  context = browser.context;
});
after(async () => {
  if (browser) await browser.close();
});

const open = (html) => openPage(context, html, () => window.tamoViewer !== undefined);

const viewerState = (page) => page.evaluate(() => window.tamoViewer.state());

// Where each hero is drawn, in screen pixels, next to where the replay says it stands, mapped
// through the drawn arena disk (radius `arenaRadius` around the origin, y pointing up).
async function assertHeroesAt(page, k, arenaRadius = header.arena_radius) {
  const drawn = await page.evaluate(() => {
    const disk = document.getElementById("arena-disk").getBoundingClientRect();
    return {
      disk: { cx: disk.x + disk.width / 2, cy: disk.y + disk.height / 2, width: disk.width },
      heroes: [...document.querySelectorAll("#arena .hero")].map((g) => {
        const b = g.querySelector(".body").getBoundingClientRect();
        return {
          seat: Number(g.dataset.seat),
          hero: Number(g.dataset.hero),
          x: b.x + b.width / 2,
          y: b.y + b.height / 2,
        };
      }),
    };
  });
  const scale = drawn.disk.width / (2 * arenaRadius);
  const expected = ticks[k].teams.flatMap((t, seat) =>
    t.heroes.map((h, hero) => ({ seat, hero, pos: h.pos })),
  );
  assert.equal(drawn.heroes.length, expected.length);
  for (const e of expected) {
    const d = drawn.heroes.find((h) => h.seat === e.seat && h.hero === e.hero);
    assert.ok(d, "no shape for hero " + e.seat + "/" + e.hero);
    const x = drawn.disk.cx + e.pos[0] * scale;
    const y = drawn.disk.cy - e.pos[1] * scale;
    assert.ok(
      Math.abs(d.x - x) < PIXEL_TOLERANCE && Math.abs(d.y - y) < PIXEL_TOLERANCE,
      `tick ${ticks[k].tick} hero ${e.seat}/${e.hero}: drawn at (${d.x}, ${d.y}), expected (${x}, ${y})`,
    );
  }
}

async function assertShowing(page, k) {
  const s = await viewerState(page);
  assert.equal(s.index, k);
  assert.equal(s.tick, ticks[k].tick);
  assert.equal(await page.inputValue("#tick-slider"), String(k));
  assert.equal(await page.textContent("#tick-now"), String(ticks[k].tick));
  assert.equal(await page.textContent("#score0"), String(ticks[k].score[0]));
  assert.equal(await page.textContent("#score1"), String(ticks[k].score[1]));
  await assertHeroesAt(page, k);
}

const goodPage = makePage("match", replayText);

test("the recorded match is drawn with every shape of the replay and no error", async () => {
  const opened = await open(goodPage);
  const { page } = opened;
  const count = (sel) => page.locator(sel).count();
  assert.equal(
    await count("#arena .hero"),
    ticks[0].teams.reduce((n, t) => n + t.heroes.length, 0),
  );
  assert.equal(await count("#arena .obstacle"), header.obstacles.length);
  assert.equal(await count("#arena .home"), header.homes.length);
  assert.equal(await count("#arena .extra"), ticks[0].extra_points.length);
  // Both registered names (beside our editions' labels), told apart even when the two agents
  // registered the same one.
  const shown = [await page.textContent("#team0 .name"), await page.textContent("#team1 .name")];
  for (const seat of [0, 1])
    assert.ok(shown[seat].includes(header.teams[seat].team_name), shown[seat]);
  assert.notEqual(shown[0], shown[1]);
  assert.equal(await page.isVisible("#banner"), false, "a complete replay needs no warning");
  const s = await viewerState(page);
  assert.equal(s.count, ticks.length);
  await assertShowing(page, 0);
  assertQuiet(opened);
  await page.close();
});

test("the slider, the step keys and the event log show the chosen tick", async () => {
  const opened = await open(goodPage);
  const { page } = opened;
  const last = ticks.length - 1;
  const mid = Math.floor(ticks.length / 2);
  for (const k of [mid, last, 1, 0]) {
    await page.locator("#tick-slider").fill(String(k));
    await assertShowing(page, k);
  }
  await page.locator("#tick-slider").fill(String(mid));
  const keys = [
    ["ArrowRight", mid + 1],
    ["ArrowLeft", mid],
    ["ArrowLeft", mid - 1],
    ["Shift+ArrowRight", mid + 9],
    ["Shift+ArrowLeft", mid - 1],
    ["End", last],
    ["ArrowRight", last],
    ["Home", 0],
    ["ArrowLeft", 0],
  ];
  for (const [key, k] of keys) {
    await page.keyboard.press(key);
    await assertShowing(page, k);
  }
  // The log marks exactly the events of the shown tick.
  const busy = ticks.findIndex((t) => t.events.length > 0);
  assert.ok(busy >= 0, "the test replay has no event at all");
  await page.locator("#tick-slider").fill(String(busy));
  assert.equal(await page.locator("#event-log li.now").count(), ticks[busy].events.length);
  assertQuiet(opened);
  await page.close();
});

test("play runs forward and pauses; zoom and pan keep heroes on their positions", async () => {
  const opened = await open(goodPage);
  const { page } = opened;
  await page.keyboard.press("Space");
  await page.waitForFunction(() => window.tamoViewer.state().index >= 3);
  await page.keyboard.press("Space");
  const paused = await viewerState(page);
  assert.equal(paused.playing, false);
  await page.waitForTimeout(300);
  assert.equal((await viewerState(page)).index, paused.index, "pause must stop the playback");
  await assertShowing(page, paused.index);

  const before = await page.locator("#arena-disk").boundingBox();
  await page.keyboard.press("+");
  await page.keyboard.press("+");
  const box = await page.locator("#arena").boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.down();
  await page.mouse.move(box.x + box.width / 2 + 120, box.y + box.height / 2 + 60, { steps: 5 });
  await page.mouse.up();
  const zoomed = await page.locator("#arena-disk").boundingBox();
  assert.ok((await viewerState(page)).zoom > 1.5);
  assert.ok(zoomed.width > before.width * 1.5, "zoom must enlarge the arena");
  await assertHeroesAt(page, paused.index);
  await page.keyboard.press("0");
  assert.equal((await viewerState(page)).zoom, 1);
  assertQuiet(opened);
  await page.close();
});

test("hovering and clicking a hero show its fields; a screenshot of the busiest tick is saved", async () => {
  const opened = await open(goodPage);
  const { page } = opened;
  // A hero that stands clear of the others, so that the pointer reaches it and nothing else.
  const clear = (k, seat, i) =>
    ticks[k].teams.every((t, s) =>
      t.heroes.every(
        (h, j) =>
          (s === seat && j === i) ||
          Math.hypot(
            h.pos[0] - ticks[k].teams[seat].heroes[i].pos[0],
            h.pos[1] - ticks[k].teams[seat].heroes[i].pos[1],
          ) > 150,
      ),
    );
  let pick = null;
  for (
    let n = 0, k = Math.floor(ticks.length / 2);
    n < ticks.length && !pick;
    n++, k = (k + 1) % ticks.length
  ) {
    for (const [seat, i] of [
      [1, 2],
      [0, 1],
      [1, 0],
      [0, 2],
      [1, 1],
      [0, 0],
    ]) {
      if (!pick && clear(k, seat, i)) pick = { k, seat, i };
    }
  }
  assert.ok(pick, "no tick with a hero clear of the others");
  const { k, seat, i } = pick;
  await page.locator("#tick-slider").fill(String(k));
  const hero = ticks[k].teams[seat].heroes[i];
  const name = header.teams[seat].hero_names[i];
  const shape = page.locator(`#arena .hero[data-seat="${seat}"][data-hero="${i}"] .body`);
  await shape.hover();
  assert.equal(await page.isVisible("#hover-card"), true);
  assert.match(await page.textContent("#hover-card"), new RegExp(name));
  await shape.click();
  const fields = await page.textContent("#hero-fields");
  const fmt = (v) => (Number.isInteger(v) ? String(v) : v.toFixed(1));
  assert.ok(
    fields.includes(`(${fmt(hero.pos[0])}, ${fmt(hero.pos[1])})`),
    "position missing: " + fields,
  );
  assert.ok(fields.includes(name));
  assert.deepEqual((await viewerState(page)).selected, [seat, i]);
  // The artifact shows the busiest tick, with the hero still selected.
  const busiest = ticks.reduce(
    (best, t, n) => (t.events.length >= ticks[best].events.length ? n : best),
    0,
  );
  await page.locator("#tick-slider").fill(String(busiest));
  await page.mouse.move(5, 5);
  fs.mkdirSync(path.dirname(args.screenshot), { recursive: true });
  await page.screenshot({ path: args.screenshot });
  assert.ok(fs.statSync(args.screenshot).size > 10000);
  assertQuiet(opened);
  await page.close();
});

test("damaged replays show a clear message", async () => {
  const cut = replayLines[6].slice(0, Math.floor(replayLines[6].length / 2));
  const badTick = JSON.parse(replayLines[2]);
  badTick.teams[0].heroes[1].pos = "here";
  const cases = [
    { name: "empty", text: "", fatal: /empty/ },
    {
      name: "not-a-replay",
      text: "this is not a replay\n",
      refused: "1: unknown word at column 1",
      fatal: /header \(line 1\).*not valid JSON/,
    },
    { name: "no-header", text: replayLines.slice(1).join("\n") + "\n", fatal: /header \(line 1\)/ },
    {
      name: "cut-mid-line",
      text: replayLines.slice(0, 6).join("\n") + "\n" + cut,
      refused: "7: ",
      banner: /line 7.*ends in the middle/,
      shown: 5,
    },
    {
      name: "bad-field",
      text: [replayLines[0], replayLines[1], JSON.stringify(badTick)].join("\n") + "\n",
      banner: /line 3.*heroes\[1\]\.pos/,
      shown: 1,
    },
    {
      name: "no-result",
      text: replayLines.slice(0, 11).join("\n") + "\n",
      banner: /without its result line/,
      shown: 10,
    },
  ];
  for (const c of cases) {
    let html;
    if (c.refused) {
      const jsonl = path.join(args.work, c.name + ".jsonl");
      fs.writeFileSync(jsonl, c.text);
      assertRefused([jsonl], jsonl, c.refused);
      html = editedPage(c.name, goodPage, "replay-data", c.text);
    } else {
      html = makePage(c.name, c.text);
    }
    const opened = await open(html);
    const { page } = opened;
    if (c.fatal) {
      assert.equal(await page.isVisible("#fatal"), true, c.name);
      assert.match(await page.textContent("#fatal-message"), c.fatal, c.name);
    } else {
      assert.equal(await page.isVisible("#banner"), true, c.name);
      assert.match(await page.textContent("#banner"), c.banner, c.name);
      assert.equal((await viewerState(page)).count, c.shown, c.name);
      await assertHeroesAt(page, 0);
    }
    assertQuiet(opened);
    await page.close();
  }
});

test("text in a replay cannot add markup or script to the page", async () => {
  const hostile =
    '</script><script>window.__injected=1</script><img src=x onerror="window.__injected=2">';
  const h = JSON.parse(replayLines[0]);
  delete h.teams[0].label; // the registered name alone, as the page shows it without a label
  h.teams[0].team_name = hostile;
  h.teams[1].hero_names[0] = "<b>bold</b>\u2028&amp;";
  const html = makePage("hostile", [JSON.stringify(h), ...replayLines.slice(1)].join("\n") + "\n");
  const opened = await open(html);
  const { page } = opened;
  assert.equal(await page.evaluate(() => window.__injected), undefined);
  assert.equal(await page.textContent("#team0 .name"), hostile);
  assert.equal(await page.locator("#topbar b, #side b").count(), 0);
  assert.equal((await viewerState(page)).count, ticks.length);
  assertQuiet(opened);
  await page.close();
});

test("the arena's sizes are the header's, and the game's where the header has none", async () => {
  // The game's sizes (docs/game.md) stand in for the ones a header leaves out.
  const game = { arena_radius: 1200, obstacle_radius: 100, home_radius: 150 };
  const cases = [
    { name: "sizes-given", sizes: { arena_radius: 1500, obstacle_radius: 120, home_radius: 180 } },
    { name: "sizes-missing", sizes: {}, leftOut: Object.keys(game) },
  ];
  for (const c of cases) {
    const h = { ...JSON.parse(replayLines[0]), ...c.sizes };
    for (const key of c.leftOut || []) delete h[key];
    const expected = { ...game, ...c.sizes };
    const opened = await open(
      makePage(c.name, [JSON.stringify(h), ...replayLines.slice(1)].join("\n") + "\n"),
    );
    const { page } = opened;
    const radii = (sel) => page.$$eval(sel, (all) => all.map((e) => Number(e.getAttribute("r"))));
    assert.deepEqual(await radii("#arena-disk"), [expected.arena_radius], c.name);
    const obstacles = h.obstacles.map(() => expected.obstacle_radius);
    assert.deepEqual(await radii("#arena .obstacle"), obstacles, c.name);
    assert.deepEqual(
      await radii("#arena .home circle"),
      [0, 1].map(() => expected.home_radius),
    );
    const legend = await page.textContent("#legend");
    assert.ok(legend.includes("obstacle (" + expected.obstacle_radius + ")"), legend);
    assert.ok(legend.includes("home (" + expected.home_radius + ")"), legend);
    await assertHeroesAt(page, 0, expected.arena_radius);
    assertQuiet(opened);
    await page.close();
  }
});

test("the organiser's names for the agents are the page's, the registered names beside them", async () => {
  const h = JSON.parse(replayLines[0]);
  h.teams[0].label = "under test";
  delete h.teams[1].label; // an agent the organiser did not name
  const opened = await open(
    makePage("labels", [JSON.stringify(h), ...replayLines.slice(1)].join("\n") + "\n"),
  );
  const registered = h.teams.map((t) => t.team_name || "");
  const title = await opened.page.title();
  assert.ok(title.startsWith("under test (" + registered[0] + ") vs " + registered[1]), title);
  assertQuiet(opened);
  await opened.page.close();
});

test("each script shares only its one frozen namespace; the page adds one window property", async () => {
  // `x.js` defines the namespace `X`; main.js starts the page and defines none.
  const opened = await open(goodPage);
  const { page } = opened;
  await assertNamespaces(context, page, goodPage, {
    starter: "main",
    windowAdds: ["tamoViewer"],
    work: args.work,
  });
  assertQuiet(opened);
  await page.close();
});

test("tamo_view writes next to the replay and fails clearly on unreadable input", () => {
  const dir = path.join(args.work, "default-output");
  fs.mkdirSync(dir, { recursive: true });
  const jsonl = path.join(dir, "replay.jsonl");
  fs.writeFileSync(jsonl, replayText);
  const made = tamoView(jsonl);
  assert.equal(made.status, 0, made.stderr);
  assert.equal(made.stdout.trim(), path.join(dir, "replay.html"));
  assert.ok(fs.statSync(path.join(dir, "replay.html")).size > replayText.length);

  const missing = path.join(args.work, "no-such-replay.jsonl");
  const failed = tamoView(missing);
  assert.equal(failed.status, 1);
  assert.match(failed.stderr, /cannot read replay/);
  assert.ok(failed.stderr.includes(missing));
});

// ---- explanations: the overlay, the "Why" panel, the routes toggle and the strip lanes.

function readJsonl(file) {
  const lines = fs
    .readFileSync(file, "utf8")
    .split("\n")
    .filter((l) => l.trim() !== "");
  return lines.map((l) => JSON.parse(l));
}

// Makes the page of a replay with explanations embedded by tamo_view.
function makeExplainedPage(name, replayPath, explainPath) {
  const html = path.join(args.work, name + ".html");
  const run = tamoView(replayPath, "-o", html, "--explanations", explainPath);
  assert.equal(run.status, 0, "tamo_view --explanations failed: " + run.stderr);
  return html;
}

const explained = args.explained.map((pair, n) => {
  const [replayPath, explainPath] = pair.split(",");
  const records = readJsonl(replayPath);
  const lines = readJsonl(explainPath);
  return {
    replayPath,
    header: records[0],
    ticks: records.filter((r) => r.type === "tick"),
    seats: lines.filter((l) => l.type === "seat"),
    turns: lines.filter((l) => l.type === "turn"),
    explainLines: fs
      .readFileSync(explainPath, "utf8")
      .split("\n")
      .filter((l) => l !== ""),
    html: makeExplainedPage("explained-" + n, replayPath, explainPath),
  };
});

// Every explained hero turn that the replay shows, in the order of the explanations.
const heroTurns = explained.flatMap((ex) =>
  ex.turns.flatMap((turn) => {
    const index = ex.ticks.findIndex((t) => t.tick === turn.tick);
    if (index < 0 || !ex.ticks[index].teams[turn.seat].answered) return [];
    const frame = ex.ticks[index];
    return turn.heroes.map((h, hero) => ({ ex, turn, index, seat: turn.seat, hero, h, frame }));
  }),
);

function pick(what, test) {
  const found = heroTurns.find(test);
  assert.ok(found, "no explanation holds " + what);
  return found;
}

const isTurnOf = (line, c) => {
  const o = JSON.parse(line);
  return o.type === "turn" && o.seat === c.seat && o.tick === c.turn.tick;
};

async function selectHero(page, index, seat, hero) {
  await page.locator("#tick-slider").fill(String(index));
  await page.keyboard.press("Escape");
  await page.click(`#hero-table tr[data-seat="${seat}"][data-hero="${hero}"]`);
  assert.deepEqual((await viewerState(page)).selected, [seat, hero]);
}

// The selected hero's overlay as drawn, in world units (the drawing flips y).
const drawnOverlay = (page) =>
  page.evaluate(() => {
    const all = (sel) => [...document.querySelectorAll("#arena .explain-hero " + sel)];
    const moveCount = (e) => (e.getAttribute("d").match(/M/g) || []).length;
    const moves = (paths) => paths.reduce((n, e) => n + moveCount(e), 0);
    const at = (e, x, y) => [Number(e.getAttribute(x)), -Number(e.getAttribute(y))];
    const line = (e) => [...at(e, "x1", "y1"), ...at(e, "x2", "y2")];
    const route = all(".explain-route")[0];
    return {
      nodes: moves(all(".explain-node")),
      rays: moves(all(".explain-ray")),
      blockers: all(".explain-blocker").map((c) => [
        ...at(c, "cx", "cy"),
        Number(c.getAttribute("r")),
      ]),
      route: route
        ? route
            .getAttribute("points")
            .trim()
            .split(/\s+/)
            .map((p) => {
              const [x, y] = p.split(",").map(Number);
              return [x, -y];
            })
        : null,
      held: all(".explain-held").map(line),
      rival: all(".explain-rival").map(line),
      labels: all(".explain-label").map((t) => t.textContent),
    };
  });

const samePoint = (a, b) => a[0] === b[0] && a[1] === b[1];
const num = (n) => n.toLocaleString("en-US");
const plural = (n, word) => num(n) + " " + word + (n === 1 ? "" : "s");

// The badge the page must show, from the search as the explanations give it.
function expectedBadge(s) {
  const text = {
    direct: "direct line clear",
    found: "found: " + plural(s.nodes, "node") + ", " + plural(s.expansions, "expansion"),
    exhausted: "exhausted: " + plural(s.nodes, "node"),
    limit: "boxed in: " + plural(s.nodes, "node") + ", limit",
  }[s.end];
  const thinned = s.tree && s.tree.drawn < s.nodes;
  return text + (thinned ? " (drawn " + num(s.tree.drawn) + " of " + num(s.nodes) + ")" : "");
}

test("a hero's search is drawn: tree nodes, route to its target, blockers, badge", async () => {
  // The route ends where the hero was sent when it was neither held nor sent to strike, and
  // the command it really sent is the recomputed one.
  const differs = (c) =>
    c.ex.seats.some((s) => s.seat === c.seat && s.differing_ticks.includes(c.turn.tick));
  const plain = (c) =>
    c.h.search && c.h.search.tree && c.h.held_with === -1 && c.h.close === null && !differs(c);
  const cases = [
    pick("a found route", (c) => plain(c) && c.h.search.end === "found"),
    pick(
      "a search at its node limit, thinned",
      (c) =>
        c.h.search &&
        c.h.search.tree &&
        c.h.search.end === "limit" &&
        c.h.search.tree.drawn < c.h.search.nodes,
    ),
  ];
  for (const c of cases) {
    const opened = await open(c.ex.html);
    const { page } = opened;
    const what = `seat ${c.seat} hero ${c.hero} tick ${c.turn.tick}`;
    await selectHero(page, c.index, c.seat, c.hero);
    const drawn = await drawnOverlay(page);
    const s = c.h.search;
    assert.equal(drawn.nodes, s.tree.drawn, what + ": tree nodes");
    assert.equal(drawn.rays, s.tree.drawn - 1, what + ": one ray per node but the goal");
    assert.deepEqual(
      drawn.blockers,
      s.blockers.map((b) => [b[0], b[1], 100]),
      what + ": blockers",
    );
    // Where a recomputed command differs from the one played, the route ends at the
    // recomputed waypoint instead.
    const target = plain(c) ? c.frame.teams[c.seat].heroes[c.hero].target : s.waypoint;
    const end = drawn.route[drawn.route.length - 1];
    assert.ok(samePoint(end, target), `${what}: the route ends at ${end}, the target is ${target}`);
    const goal = s.route[s.route.length - 1];
    assert.ok(samePoint(drawn.route[0], goal), what + ": the route starts at the goal");
    assert.equal(drawn.route.length, s.route.length, what + ": route points");
    assert.equal(await page.textContent("#why-end"), expectedBadge(s), what);
    assert.ok((await page.textContent("#why-fields")).includes("step" + c.h.step));
    const shown = (await viewerState(page)).explanation;
    assert.equal(shown.drawnNodes, s.tree.drawn);
    assert.ok(samePoint(shown.routeEnd, target));
    assert.equal(shown.badge, expectedBadge(s));
    if (c === cases[0]) {
      await page.screenshot({ path: args.screenshot.replace(/\.png$/, "-explain.png") });
    }
    // Without a selection the overlay and the "Why" go.
    await page.keyboard.press("Escape");
    assert.equal((await drawnOverlay(page)).route, null);
    assert.equal((await viewerState(page)).explanation, null);
    assert.equal(await page.isVisible("#why"), false);
    assertQuiet(opened);
    await page.close();
  }
});

test("a deadlock hold is drawn between the pair, the chosen rival as an arrow", async () => {
  const held = pick("a held hero", (c) => c.h.held_with >= 0);
  const chosen =
    heroTurns.find((c) => c.h.rival >= 0 && c.h.close) ||
    pick("a chosen rival", (c) => c.h.rival >= 0);
  for (const c of [held, chosen]) {
    const opened = await open(c.ex.html);
    const { page } = opened;
    await selectHero(page, c.index, c.seat, c.hero);
    const drawn = await drawnOverlay(page);
    const pos = c.frame.teams[c.seat].heroes[c.hero].pos;
    const why = await page.textContent("#why-fields");
    if (c === held) {
      const mate = c.frame.teams[c.seat].heroes[c.h.held_with].pos;
      assert.deepEqual(drawn.held, [[pos[0], pos[1], mate[0], mate[1]]]);
      assert.ok(drawn.labels.includes("held"));
      assert.ok(why.includes("held" + "yes, too close to #" + c.h.held_with), why);
    } else {
      const rival = c.frame.teams[1 - c.seat].heroes[c.h.rival].pos;
      assert.equal(drawn.rival.length, 1);
      const [x1, y1, x2, y2] = drawn.rival[0];
      // On the line from the hero to the rival, pointing at the rival.
      const d = [rival[0] - pos[0], rival[1] - pos[1]];
      const off = (p) =>
        Math.abs(d[0] * (p[1] - pos[1]) - d[1] * (p[0] - pos[0])) / Math.hypot(...d);
      assert.ok(off([x1, y1]) < 1e-6 && off([x2, y2]) < 1e-6, "the arrow is off the line");
      const toRival = (x, y) => Math.hypot(x - rival[0], y - rival[1]);
      assert.ok(toRival(x2, y2) < toRival(x1, y1), "the arrow points away from the rival");
      const label = c.h.step + (c.h.close ? " + " + c.h.close : "");
      assert.ok(drawn.labels.includes(label), drawn.labels.join());
      const name = c.ex.header.teams[1 - c.seat].hero_names[c.h.rival];
      assert.ok(why.includes("#" + c.h.rival + " " + name), why);
    }
    assertQuiet(opened);
    await page.close();
  }
});

test("the routes toggle draws the route of every explained hero at the shown tick", async () => {
  const searched = (c) =>
    c.ex.turns
      .filter((t) => t.tick === c.turn.tick)
      .flatMap((t) => t.heroes)
      .filter((h) => h.search).length;
  const c = pick("a tick with two routes", (c) => searched(c) >= 2);
  const routes = searched(c);
  const opened = await open(c.ex.html);
  const { page } = opened;
  await page.locator("#tick-slider").fill(String(c.index));
  const count = () => page.locator("#arena .explain-all .explain-route").count();
  assert.equal(await count(), 0);
  await page.keyboard.press("r");
  assert.equal(await count(), routes);
  assert.equal((await viewerState(page)).routesShown, routes);
  assert.equal(await page.getAttribute("#routes", "aria-pressed"), "true");
  await page.keyboard.press("r");
  assert.equal(await count(), 0);
  await page.click("#routes");
  assert.equal((await viewerState(page)).routes, true);
  assert.equal(await count(), routes);
  assertQuiet(opened);
  await page.close();
});

test("a strip lane per explained seat: limit and differing ticks; differ events", async () => {
  let differEvents = 0;
  for (const ex of explained) {
    const opened = await open(ex.html);
    const { page } = opened;
    const lanes = await page.evaluate(() => {
      const run = (r) => {
        const from = Number(r.dataset.from);
        return Array.from({ length: Number(r.dataset.to) - from + 1 }, (_, k) => from + k);
      };
      const covered = (g, kind) => [...g.querySelectorAll(".strip-explain." + kind)].flatMap(run);
      return [...document.querySelectorAll("#strip .strip-explain-lane")].map((g) => ({
        seat: Number(g.dataset.seat),
        limit: covered(g, "limit"),
        differ: covered(g, "differ"),
      }));
    });
    assert.deepEqual(
      lanes.map((l) => l.seat),
      ex.seats.map((s) => s.seat).sort(),
    );
    const indexOf = (tick) => ex.ticks.findIndex((t) => t.tick === tick);
    const shownIndices = (tickList) =>
      tickList
        .map(indexOf)
        .filter((k) => k >= 0)
        .sort((a, b) => a - b);
    for (const lane of lanes) {
      const atLimit = ex.turns
        .filter(
          (t) => t.seat === lane.seat && t.heroes.some((h) => h.search && h.search.end === "limit"),
        )
        .map((t) => t.tick);
      const differing = ex.seats.find((s) => s.seat === lane.seat).differing_ticks;
      assert.deepEqual(lane.limit, shownIndices(atLimit), "limit ticks of seat " + lane.seat);
      assert.deepEqual(lane.differ, shownIndices(differing), "differing of seat " + lane.seat);
    }
    assert.match(await page.textContent("#legend"), /search at its limit.*command differs/);
    // The log of the last tick lists every `differ` event of the replay.
    const differ = ex.ticks.flatMap((t) => t.events).filter((e) => e.kind === "differ").length;
    differEvents += differ;
    await page.keyboard.press("End");
    assert.equal(await page.locator("#event-log .badge.kind-differ").count(), differ);
    assertQuiet(opened);
    await page.close();
  }
  assert.ok(differEvents > 0, "no replay with a differ event");
});

test("at a tick its seat did not answer in time, a hero has no explanation", async () => {
  const missed = explained.flatMap((ex) =>
    ex.seats.flatMap((info) =>
      ex.ticks.flatMap((t, index) =>
        t.teams[info.seat].answered ? [] : [{ ex, seat: info.seat, index, tick: t.tick }],
      ),
    ),
  );
  assert.ok(missed.length > 0, "no explained seat missed a deadline");
  const m = missed[0];
  const opened = await open(m.ex.html);
  const { page } = opened;
  await selectHero(page, m.index, m.seat, 0);
  assert.equal(await page.isVisible("#why"), true);
  assert.match(await page.textContent("#why-fields"), new RegExp("none for tick " + m.tick));
  assert.equal((await viewerState(page)).explanation, null);
  assert.equal(await page.locator("#arena .explain-hero").count(), 0);
  assertQuiet(opened);
  await page.close();
});

test("a page without explanations shows none of their parts", async () => {
  const opened = await open(goodPage);
  const { page } = opened;
  assert.equal(await page.isVisible("#routes"), false);
  assert.equal(await page.locator("#strip .strip-explain-lane").count(), 0);
  assert.equal((await page.locator("#strip").boundingBox()).height, 98);
  await page.click('#hero-table tr[data-seat="0"][data-hero="0"]');
  assert.equal(await page.isVisible("#why"), false);
  await page.keyboard.press("r");
  const s = await viewerState(page);
  assert.deepEqual(s.explained, [false, false]);
  assert.equal(s.routes, false);
  assert.equal(s.explanation, null);
  assert.equal(await page.locator("#arena .layer-explain *").count(), 0);
  assertQuiet(opened);
  await page.close();
});

test("damaged explanation lines are skipped with a warning; the rest still shows", async () => {
  const c = pick(
    "a found route",
    (c) => c.h.search && c.h.search.end === "found" && c.h.search.tree,
  );
  const lines = c.ex.explainLines.slice();
  // Three other turn lines: one with a tree whose last node names a parent not drawn, one cut
  // in the middle, one with a field of the wrong type.
  const others = lines
    .map((l, k) => k)
    .filter((k) => JSON.parse(lines[k]).type === "turn" && !isTurnOf(lines[k], c));
  const hasTree = (k) => JSON.parse(lines[k]).heroes.some((h) => h.search && h.search.tree);
  const wrongTree = others.findLast(hasTree);
  const [cut, bad] = others.filter((k) => k !== wrongTree).slice(-2);
  assert.ok(wrongTree !== undefined && bad !== undefined, "too few turn lines to damage");
  const w = JSON.parse(lines[wrongTree]);
  const tree = w.heroes.find((h) => h.search && h.search.tree).search.tree;
  tree.parents[tree.drawn - 1] = tree.drawn;
  lines[wrongTree] = JSON.stringify(w);
  lines[cut] = lines[cut].slice(0, Math.floor(lines[cut].length / 2));
  const b = JSON.parse(lines[bad]);
  b.heroes[0].rival = "zero";
  lines[bad] = JSON.stringify(b);
  const damaged = path.join(args.work, "damaged.explain.jsonl");
  fs.writeFileSync(damaged, lines.join("\n") + "\n");
  const garbage = path.join(args.work, "garbage.explain.jsonl");
  fs.writeFileSync(garbage, "\u0000\u00ff not explanations </script>\n");

  // tamo_view refuses the line cut short; a page edited to hold these lines skips them.
  assertRefused([c.ex.replayPath, "--explanations", damaged], damaged, cut + 1 + ": ");
  const opened = await open(
    editedPage("damaged", c.ex.html, "explain-data", lines.join("\n") + "\n"),
  );
  const { page } = opened;
  const s = await viewerState(page);
  assert.equal(s.count, c.ex.ticks.length);
  assert.equal(s.explainProblems.length, 3, s.explainProblems.join("\n"));
  const banner = await page.textContent("#banner");
  assert.match(banner, /Skipped 3 explanation lines/);
  for (const k of [cut, bad, wrongTree]) {
    assert.ok(banner.includes("line " + (k + 1) + ":"), banner);
  }
  assert.match(banner, /heroes\[0\]\.rival/);
  assert.match(banner, /search\.tree\.parents\[\d+\]/);
  await selectHero(page, c.index, c.seat, c.hero);
  assert.equal((await drawnOverlay(page)).nodes, c.h.search.tree.drawn);
  assertQuiet(opened);
  await page.close();

  assertRefused([c.ex.replayPath, "--explanations", garbage], garbage, "1: ");
  const junk = await open(
    editedPage("garbage", c.ex.html, "explain-data", fs.readFileSync(garbage, "utf8")),
  );
  const j = await viewerState(junk.page);
  assert.equal(j.count, c.ex.ticks.length);
  assert.deepEqual(j.explained, [false, false]);
  assert.equal(j.explainProblems.length, 1);
  assert.match(await junk.page.textContent("#banner"), /line 1: it is not valid JSON/);
  assertQuiet(junk);
  await junk.page.close();

  // A page whose block of explanations is not base64 at all (edited by hand, say).
  const element = /(<script id="explain-data" type="application\/octet-stream">)[^<]*/;
  const edited = path.join(args.work, "not-base64.html");
  const text = fs.readFileSync(c.ex.html, "utf8");
  fs.writeFileSync(edited, text.replace(element, "$1@@ not base64 @@"));
  const unread = await open(edited);
  const u = await viewerState(unread.page);
  assert.equal(u.count, c.ex.ticks.length);
  assert.deepEqual(u.explained, [false, false]);
  const banner2 = await unread.page.textContent("#banner");
  assert.match(banner2, /explanations is damaged.*without explanations/);
  assertQuiet(unread);
  await unread.page.close();
});

test("text in explanations cannot add markup or script to the page", async () => {
  const c = pick("a hero with a search", (c) => c.h.search);
  const hostile =
    "</script><script>window.__injected=1</script>" + '<img src=x onerror="window.__injected=2">';
  const lines = c.ex.explainLines.map((l) => {
    const o = JSON.parse(l);
    if (o.type === "seat") o.edition = hostile;
    if (isTurnOf(l, c)) o.heroes[c.hero].step = hostile;
    return JSON.stringify(o);
  });
  const file = path.join(args.work, "hostile.explain.jsonl");
  fs.writeFileSync(file, lines.join("\n") + "\n");
  const opened = await open(makeExplainedPage("hostile-explained", c.ex.replayPath, file));
  const { page } = opened;
  await selectHero(page, c.index, c.seat, c.hero);
  assert.equal(await page.evaluate(() => window.__injected), undefined);
  assert.ok((await page.textContent("#why-fields")).includes(hostile));
  assert.equal(await page.locator("#side img, #arena img").count(), 0);
  assertQuiet(opened);
  await page.close();
});

test("tamo_view --explanations fails clearly on an unreadable file", () => {
  const missing = path.join(args.work, "no-such.explain.jsonl");
  const never = path.join(args.work, "never.html");
  const failed = tamoView(args.replay, "-o", never, "--explanations", missing);
  assert.equal(failed.status, 1);
  assert.match(failed.stderr, /cannot read explanations/);
  assert.ok(failed.stderr.includes(missing));
  assert.equal(fs.existsSync(never), false);
  const noValue = tamoView(args.replay, "--explanations");
  assert.equal(noValue.status, 2);
  assert.match(noValue.stderr, /missing value after --explanations/);
});

// ---- points far off the arena, or not numbers at all, as a stranger's replay may hold them.
// fixtures/beyond.jsonl and beyond.explain.jsonl hold them in every kind of point the page
// draws; each tick is the same, and seat 0 has a turn at each.

const fixtures = path.join(path.dirname(fileURLToPath(import.meta.url)), "fixtures");
const beyond = {
  replay: path.join(fixtures, "beyond.jsonl"),
  explain: path.join(fixtures, "beyond.explain.jsonl"),
  radius: 1200, // the fixture's arena_radius
  index: 1,
};
const DIAGONAL = beyond.radius / Math.SQRT2;
// The fitted view shows the arena and a margin; a marker must lie within it.
const VIEW_REACH = beyond.radius + 80;

const near = (a, b, tolerance = 1e-6) =>
  Math.abs(a[0] - b[0]) <= tolerance && Math.abs(a[1] - b[1]) <= tolerance;

// The largest number written into any attribute of the arena's shapes (ids, classes and data
// attributes aside, which hold the replay's own values).
const largestDrawnNumber = (page) =>
  page.evaluate(() => {
    let largest = 0;
    for (const e of document.querySelectorAll("#arena *")) {
      for (const a of e.attributes) {
        if (a.name.startsWith("data-") || a.name === "class" || a.name === "id") continue;
        for (const n of a.value.match(/-?(\d+\.?\d*|\.\d+)(e[-+]?\d+)?/gi) || []) {
          largest = Math.max(largest, Math.abs(Number(n)));
        }
      }
    }
    return largest;
  });

// Where the hero's position, target or linked point is drawn, and its marker: the class, the
// path and the centre of its box, in world units.
const drawnPoint = (page, seat, hero, field) =>
  page.evaluate(
    ({ seat, hero, field }) => {
      const who = `[data-seat="${seat}"][data-hero="${hero}"]`;
      const one = (sel) => document.querySelector("#arena " + sel + who);
      const markOf = { pos: ".off-hero", target: ".target-mark", linked: "path.linked" };
      const mark = one(markOf[field]);
      const box = mark.getBBox();
      const result = {
        markClass: mark.getAttribute("class"),
        markPath: mark.getAttribute("d"),
        markAt: [box.x + box.width / 2, -(box.y + box.height / 2)],
        markBox: [box.x, box.y, box.x + box.width, box.y + box.height],
      };
      if (field === "pos") {
        const [, x, y] = one(".hero")
          .getAttribute("transform")
          .match(/translate\((\S+) (\S+)\)/);
        return { ...result, at: [Number(x), -Number(y)], lineShown: null };
      }
      const line = one(field === "target" ? "line.target" : "line.link");
      const end = [Number(line.getAttribute("x2")), -Number(line.getAttribute("y2"))];
      return { ...result, at: end, lineShown: line.style.display !== "none" };
    },
    { seat, hero, field },
  );

// The number of shapes a path of markers draws (one move each).
const markCount = (page, sel) =>
  page.$$eval(sel, (all) =>
    all.reduce((n, e) => n + (e.getAttribute("d").match(/M/g) || []).length, 0),
  );

test("points far off the arena or not numbers are drawn at its edge or an anchor, marked", async () => {
  const R = beyond.radius;
  const cases = [
    { what: "a position in the arena", seat: 0, hero: 0, field: "pos", at: [-600, 0], off: "" },
    { what: "a position 1.5 radii out", seat: 1, hero: 2, field: "pos", at: [0, -1800], off: "" },
    { what: "a position 5000 out", seat: 0, hero: 2, field: "pos", at: [R, 0], off: "edge" },
    {
      what: "a position at the largest double",
      seat: 1,
      hero: 1,
      field: "pos",
      at: [DIAGONAL, DIAGONAL],
      off: "edge",
    },
    { what: "a position not finite", seat: 1, hero: 0, field: "pos", at: [0, 0], off: "anchor" },
    {
      what: "a target at 1e308",
      seat: 0,
      hero: 0,
      field: "target",
      at: [DIAGONAL, -DIAGONAL],
      off: "edge",
    },
    {
      what: "a target at the largest double",
      seat: 1,
      hero: 2,
      field: "target",
      at: [-R, 0],
      off: "edge",
    },
    {
      what: "a target of a hero on the edge",
      seat: 1,
      hero: 1,
      field: "target",
      at: [-DIAGONAL, DIAGONAL],
      off: "edge",
    },
    { what: "a target 1.67 radii out", seat: 0, hero: 2, field: "target", at: [2000, 0], off: "" },
    {
      what: "a target not finite, at its hero",
      seat: 0,
      hero: 1,
      field: "target",
      at: [-600, 300],
      off: "anchor",
    },
    {
      what: "a linked point 2500 out",
      seat: 0,
      hero: 2,
      field: "linked",
      at: [0, -R],
      off: "edge",
    },
    {
      what: "a linked point not finite, at its hero",
      seat: 0,
      hero: 1,
      field: "linked",
      at: [-600, 300],
      off: "anchor",
    },
    {
      what: "a linked point in the arena",
      seat: 1,
      hero: 1,
      field: "linked",
      at: [600, 300],
      off: "",
    },
  ];
  const opened = await open(makeExplainedPage("beyond", beyond.replay, beyond.explain));
  const { page } = opened;
  await page.locator("#tick-slider").fill(String(beyond.index));
  assert.equal(await page.isVisible("#banner"), false, "every line of the fixture can be read");
  for (const c of cases) {
    const d = await drawnPoint(page, c.seat, c.hero, c.field);
    const what = `${c.what} (seat ${c.seat} hero ${c.hero})`;
    if (c.off === "anchor") {
      // No line leads to a point without a place: its ring is drawn around the anchor.
      if (c.field !== "pos") assert.equal(d.lineShown, false, what + ": its line");
      assert.ok(near(d.markAt, c.at, 0.01), `${what}: ring at ${d.markAt}, expected ${c.at}`);
    } else {
      assert.ok(near(d.at, c.at), `${what}: drawn at ${d.at}, expected ${c.at}`);
      if (c.field !== "pos") assert.equal(d.lineShown, true, what + ": its line");
    }
    if (c.off === "") {
      assert.ok(!d.markClass.includes("off-mark"), `${what}: marked as off (${d.markClass})`);
      if (c.field === "pos") assert.equal(d.markPath, "", what);
      continue;
    }
    assert.ok(d.markClass.includes("off-" + c.off), `${what}: marker class ${d.markClass}`);
    if (c.off === "edge") {
      // Just outside the edge, in the point's direction, and within the fitted view.
      const along = (d.markAt[0] * c.at[0] + d.markAt[1] * c.at[1]) / R;
      const across = Math.abs(d.markAt[0] * c.at[1] - d.markAt[1] * c.at[0]) / R;
      assert.ok(along > R && along < VIEW_REACH, `${what}: marker ${along} from the centre`);
      assert.ok(across < 20, `${what}: marker ${across} off the point's direction`);
      assert.ok(
        d.markBox.every((v) => Math.abs(v) <= VIEW_REACH),
        `${what}: marker outside the view`,
      );
    }
  }
  // Extra points, obstacles: where they are drawn, and one marker of each kind each.
  const centres = (sel) =>
    page.$$eval(sel, (all) =>
      all.map((e) => [Number(e.getAttribute("cx")) + 0, -Number(e.getAttribute("cy")) + 0]),
    );
  assert.deepEqual(await centres("#arena .extra"), [
    [0, 500],
    [R, 0],
    [0, 0],
  ]);
  assert.deepEqual(await centres("#arena .obstacle"), [
    [300, 300],
    [0, -R],
    [0, 0],
  ]);
  for (const layer of ["extras", "fixed"]) {
    for (const off of ["edge", "anchor"]) {
      const n = await markCount(page, `#arena .layer-${layer} .off-mark.off-${off}`);
      assert.equal(n, 1, `${layer}: markers off-${off}`);
    }
  }
  // The event of a hero without a place is marked where the hero is drawn.
  const ring = await page.$eval("#arena .mark-ring", (e) => [
    e.getAttribute("cx"),
    e.getAttribute("cy"),
  ]);
  assert.deepEqual(ring.map(Number), [0, 0]);
  assert.ok((await largestDrawnNumber(page)) <= 2 * R + 100, "a number beyond reach was drawn");
  assert.match(await page.textContent("#legend"), /far off: drawn at the edge/);
  await page.keyboard.press("End");
  await page.keyboard.press("Home");
  assertQuiet(opened);
  await page.close();
});

test("the panels give points far off the arena and not numbers as the replay holds them", async () => {
  const edge = ", far off the arena: drawn at its edge";
  const cases = [
    { seat: 0, hero: 0, field: "target", text: "(1e+308, -1e+308)" + edge },
    { seat: 0, hero: 0, field: "to target", text: "1.4142135623730951e+308" },
    { seat: 0, hero: 1, field: "target", text: "(not finite, 5), no place: drawn at the hero" },
    { seat: 0, hero: 1, field: "to target", text: undefined },
    {
      seat: 0,
      hero: 1,
      field: "linked point",
      text: "(not finite, not finite), no place: drawn at the hero",
    },
    // Between the points themselves, not where they are drawn.
    { seat: 0, hero: 2, field: "to target", text: "3000" },
    { seat: 0, hero: 2, field: "target", text: "(2000, 0)" },
    { seat: 0, hero: 2, field: "position", text: "(5000, 0)" + edge },
    {
      seat: 1,
      hero: 0,
      field: "position",
      text: "(not finite, not finite), no place: drawn at the centre",
    },
    {
      seat: 1,
      hero: 1,
      field: "position",
      text: "(1.7976931348623157e+308, 1.7976931348623157e+308)" + edge,
    },
    // From the largest double to -1e308 is farther than any double.
    { seat: 1, hero: 1, field: "to target", text: undefined },
  ];
  const opened = await open(makePage("beyond-panels", fs.readFileSync(beyond.replay, "utf8")));
  const { page } = opened;
  await page.locator("#tick-slider").fill(String(beyond.index));
  for (const c of cases) {
    await page.click(`#hero-table tr[data-seat="${c.seat}"][data-hero="${c.hero}"]`);
    const fields = await page.$$eval("#hero-fields dt", (all) =>
      Object.fromEntries(all.map((dt) => [dt.textContent, dt.nextElementSibling.textContent])),
    );
    assert.equal(fields[c.field], c.text, `seat ${c.seat} hero ${c.hero} ${c.field}`);
    await page.keyboard.press("Escape");
  }
  assertQuiet(opened);
  await page.close();
});

test("an explanation's points far off the arena or not numbers are drawn at its edge or their anchor", async () => {
  const R = beyond.radius;
  // Hero 0's tree has a node at 1e308 and one without a place, its blockers one of each; hero
  // 1's route and waypoint are at 1e308; hero 2 has no search.
  const cases = [
    {
      hero: 0,
      nodes: 3,
      rays: 2,
      blockers: 2,
      route: [
        [0, 0],
        [-300, 0],
      ],
      edge: 2,
      anchor: 2,
    },
    { hero: 1, nodes: 0, rays: 0, blockers: 0, route: [[0, R]], edge: 2, anchor: 0 },
    { hero: 2, nodes: 0, rays: 0, blockers: 0, route: null, edge: 0, anchor: 0 },
  ];
  const opened = await open(makeExplainedPage("beyond-explained", beyond.replay, beyond.explain));
  const { page } = opened;
  for (const c of cases) {
    await selectHero(page, beyond.index, 0, c.hero);
    const drawn = await drawnOverlay(page);
    const what = "hero " + c.hero;
    assert.equal(drawn.nodes, c.nodes, what + ": tree nodes");
    assert.equal(drawn.rays, c.rays, what + ": rays");
    assert.equal(drawn.blockers.length, c.blockers, what + ": blockers");
    const route = drawn.route && drawn.route.map(([x, y]) => [x + 0, y + 0]); // no -0
    assert.deepEqual(route, c.route, what + ": route");
    const marks = {
      edge: await markCount(page, "#arena .explain-hero .off-mark.off-edge"),
      anchor: await markCount(page, "#arena .explain-hero .off-mark.off-anchor"),
    };
    assert.deepEqual(marks, { edge: c.edge, anchor: c.anchor }, what + ": markers");
    assert.deepEqual((await viewerState(page)).explanation.offMarks, marks, what);
  }
  // All routes at once: hero 1's lies beyond the edge.
  await page.keyboard.press("r");
  assert.equal((await viewerState(page)).routesShown, 2);
  assert.equal(await markCount(page, "#arena .explain-all .off-mark.off-edge"), 2);
  assert.ok((await largestDrawnNumber(page)) <= 2 * R + 100, "a number beyond reach was drawn");
  assertQuiet(opened);
  await page.close();
});

test("a seat whose trees were thinned for the page's size says so in its explanation", async () => {
  const lines = fs.readFileSync(beyond.explain, "utf8").split("\n").filter(Boolean);
  const seatLine = JSON.parse(lines[0]);
  const cases = [
    {
      thinned: { tree_cap: 3, budget_mb: 8 },
      note: "search trees thinned to 3 nodes per tree to keep this page within 8 MB",
    },
    {
      thinned: { tree_cap: 1, budget_mb: 2.5 },
      note: "search trees thinned to 1 node per tree to keep this page within 2.5 MB",
    },
    {
      thinned: { tree_cap: 0, budget_mb: 16 },
      note: "search trees left out to keep this page within 16 MB",
    },
    { thinned: undefined, note: undefined },
    { thinned: null, note: undefined },
    // A damaged note is a damaged line, which the page names and skips.
    { thinned: { tree_cap: "many", budget_mb: 8 }, note: undefined, banner: /"thinned"\.tree_cap/ },
    { thinned: { tree_cap: 3, budget_mb: -1 }, note: undefined, banner: /"thinned"\.budget_mb/ },
  ];
  for (const [n, c] of cases.entries()) {
    const file = path.join(args.work, `thinned-${n}.explain.jsonl`);
    const seat = { ...seatLine, thinned: c.thinned };
    fs.writeFileSync(file, [JSON.stringify(seat), ...lines.slice(1)].join("\n") + "\n");
    const opened = await open(makeExplainedPage(`thinned-${n}`, beyond.replay, file));
    const { page } = opened;
    const what = JSON.stringify(c.thinned);
    if (c.banner) assert.match(await page.textContent("#banner"), c.banner, what);
    else assert.equal(await page.isVisible("#banner"), false, what);
    for (const index of [0, beyond.index]) {
      await selectHero(page, index, 0, 0);
      const fields = await page.$$eval("#why-fields dt", (all) =>
        Object.fromEntries(all.map((dt) => [dt.textContent, dt.nextElementSibling.textContent])),
      );
      assert.equal(fields.trees, c.note, what);
    }
    assertQuiet(opened);
    await page.close();
  }
});

// ---- a match played from a recorded position: its timeline starts at that tick.

test("a replay from a recorded position starts at its tick, says where it comes from and is explained", async () => {
  const [replayPath, explainPath] = args["from-position"].split(",");
  const records = readJsonl(replayPath);
  const from = records[0].from;
  const fromTicks = records.filter((r) => r.type === "tick");
  assert.ok(from && Number.isInteger(from.tick) && from.tick > 0, "the replay names its position");
  assert.equal(fromTicks[0].tick, from.tick);
  const opened = await open(makeExplainedPage("from-position", replayPath, explainPath));
  const { page } = opened;
  const state = await viewerState(page);
  assert.equal(state.index, 0);
  assert.equal(state.tick, from.tick);
  assert.equal(state.count, fromTicks.length);
  assert.equal(await page.textContent("#tick-now"), String(from.tick));
  assert.equal(await page.textContent("#score0"), String(fromTicks[0].score[0]));
  assert.match(
    await page.textContent("#meta"),
    new RegExp(`from replay ${from.replay_hash} at tick ${from.tick}`),
  );
  assert.match(await page.textContent("#strip"), new RegExp(`tick ${from.tick}(?!\\d)`));
  // The first tick of the timeline is explained: the agents answered it afresh.
  await selectHero(page, 0, 0, 0);
  const shown = (await viewerState(page)).explanation;
  assert.ok(shown, "no explanation shown at tick " + from.tick);
  await page.keyboard.press("End");
  assert.equal((await viewerState(page)).tick, fromTicks[fromTicks.length - 1].tick);
  assertQuiet(opened);
  await page.close();
});
