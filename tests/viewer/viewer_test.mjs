// Browser test of the replay viewer: makes pages with tamo_view, opens them in headless
// system Chromium and checks what a person would see and do.
// Usage: node viewer_test.mjs --tamo-view EXE --replay REPLAY.jsonl --work DIR --screenshot PNG
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

let chromium;
try {
  ({ chromium } = await import("playwright-core"));
} catch {
  console.error("playwright-core is missing: run scripts/install-deps (it runs `npm ci` in tests/viewer)");
  process.exit(1);
}

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
for (const key of ["tamo-view", "replay", "work", "screenshot"]) {
  if (!args[key]) {
    console.error("missing --" + key);
    process.exit(2);
  }
}
const CHROMIUM = process.env.CHROMIUM || "/usr/bin/chromium";
const PIXEL_TOLERANCE = 1.5;

const replayText = fs.readFileSync(args.replay, "utf8");
const records = replayText.split("\n").filter((l) => l.trim() !== "").map((l) => JSON.parse(l));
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

let context;
let profile;
before(async () => {
  profile = fs.mkdtempSync(path.join(os.tmpdir(), "tamo-viewer-profile-"));
  context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM,
    headless: true,
    viewport: { width: 1440, height: 900 },
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
      "--disable-background-networking", "--disable-component-update", "--disable-sync"],
  });
});
after(async () => {
  if (context) await context.close();
  if (profile) fs.rmSync(profile, { recursive: true, force: true });
});

// Opens a page and records every console error, uncaught exception and request it makes.
async function open(html) {
  const page = await context.newPage();
  const errors = [];
  const requests = [];
  page.on("console", (m) => { if (m.type() === "error") errors.push(m.text()); });
  page.on("pageerror", (e) => errors.push(e.message));
  page.on("request", (r) => requests.push(r.url()));
  await page.goto(pathToFileURL(html).href);
  await page.waitForFunction(() => window.tamoViewer !== undefined);
  return { page, errors, requests };
}

function assertQuiet(opened) {
  assert.deepEqual(opened.errors, [], "console errors");
  const foreign = opened.requests.filter((u) => !u.startsWith("file:") && !u.startsWith("data:"));
  assert.deepEqual(foreign, [], "the page must fetch nothing");
}

const viewerState = (page) => page.evaluate(() => window.tamoViewer.state());

// Where each hero is drawn, in screen pixels, next to where the replay says it stands, mapped
// through the drawn arena disk (radius `arena_radius` around the origin, y pointing up).
async function assertHeroesAt(page, k) {
  const drawn = await page.evaluate(() => {
    const disk = document.getElementById("arena-disk").getBoundingClientRect();
    return {
      disk: { cx: disk.x + disk.width / 2, cy: disk.y + disk.height / 2, width: disk.width },
      heroes: [...document.querySelectorAll("#arena .hero")].map((g) => {
        const b = g.querySelector(".body").getBoundingClientRect();
        return { seat: Number(g.dataset.seat), hero: Number(g.dataset.hero), x: b.x + b.width / 2, y: b.y + b.height / 2 };
      }),
    };
  });
  const scale = drawn.disk.width / (2 * header.arena_radius);
  const expected = ticks[k].teams.flatMap((t, seat) => t.heroes.map((h, hero) => ({ seat, hero, pos: h.pos })));
  assert.equal(drawn.heroes.length, expected.length);
  for (const e of expected) {
    const d = drawn.heroes.find((h) => h.seat === e.seat && h.hero === e.hero);
    assert.ok(d, "no shape for hero " + e.seat + "/" + e.hero);
    const x = drawn.disk.cx + e.pos[0] * scale;
    const y = drawn.disk.cy - e.pos[1] * scale;
    assert.ok(Math.abs(d.x - x) < PIXEL_TOLERANCE && Math.abs(d.y - y) < PIXEL_TOLERANCE,
      `tick ${ticks[k].tick} hero ${e.seat}/${e.hero}: drawn at (${d.x}, ${d.y}), expected (${x}, ${y})`);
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
  assert.equal(await count("#arena .hero"), ticks[0].teams.reduce((n, t) => n + t.heroes.length, 0));
  assert.equal(await count("#arena .obstacle"), header.obstacles.length);
  assert.equal(await count("#arena .home"), header.homes.length);
  assert.equal(await count("#arena .extra"), ticks[0].extra_points.length);
  // Both registered names, told apart even when the two agents registered the same one.
  const shown = [await page.textContent("#team0 .name"), await page.textContent("#team1 .name")];
  for (const seat of [0, 1]) assert.ok(shown[seat].startsWith(header.teams[seat].team_name), shown[seat]);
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
    ["ArrowRight", mid + 1], ["ArrowLeft", mid], ["ArrowLeft", mid - 1], ["Shift+ArrowRight", mid + 9],
    ["Shift+ArrowLeft", mid - 1], ["End", last], ["ArrowRight", last], ["Home", 0], ["ArrowLeft", 0],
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
  const clear = (k, seat, i) => ticks[k].teams.every((t, s) => t.heroes.every((h, j) =>
    (s === seat && j === i) || Math.hypot(h.pos[0] - ticks[k].teams[seat].heroes[i].pos[0],
      h.pos[1] - ticks[k].teams[seat].heroes[i].pos[1]) > 150));
  let pick = null;
  for (let n = 0, k = Math.floor(ticks.length / 2); n < ticks.length && !pick; n++, k = (k + 1) % ticks.length) {
    for (const [seat, i] of [[1, 2], [0, 1], [1, 0], [0, 2], [1, 1], [0, 0]]) {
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
  assert.ok(fields.includes(`(${fmt(hero.pos[0])}, ${fmt(hero.pos[1])})`), "position missing: " + fields);
  assert.ok(fields.includes(name));
  assert.deepEqual((await viewerState(page)).selected, [seat, i]);
  // The artifact shows the busiest tick, with the hero still selected.
  const busiest = ticks.reduce((best, t, n) => (t.events.length >= ticks[best].events.length ? n : best), 0);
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
    { name: "not-a-replay", text: "this is not a replay\n", fatal: /header \(line 1\).*not valid JSON/ },
    { name: "no-header", text: replayLines.slice(1).join("\n") + "\n", fatal: /header \(line 1\)/ },
    { name: "cut-mid-line", text: replayLines.slice(0, 6).join("\n") + "\n" + cut, banner: /line 7.*ends in the middle/, shown: 5 },
    { name: "bad-field", text: [replayLines[0], replayLines[1], JSON.stringify(badTick)].join("\n") + "\n", banner: /line 3.*heroes\[1\]\.pos/, shown: 1 },
    { name: "no-result", text: replayLines.slice(0, 11).join("\n") + "\n", banner: /without its result line/, shown: 10 },
  ];
  for (const c of cases) {
    const opened = await open(makePage(c.name, c.text));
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
  const hostile = "</script><script>window.__injected=1</script><img src=x onerror=\"window.__injected=2\">";
  const h = JSON.parse(replayLines[0]);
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
