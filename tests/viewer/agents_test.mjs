// Browser test of what the agents themselves put on the page: each seat's think times as a
// track under the score strip with its deadline, the shown tick's time in the side panel, and
// an agent's drawings as a layer per seat that can be turned off, its texts in the panel.
// Usage: node agents_test.mjs --tamo-view EXE --replay REPLAY.jsonl --work DIR --screenshot PNG
// The replay is of a match against an agent that draws a circle and a text at most ticks (the
// tests/host/match fake `thinks_and_draws`), with a deadline its slow ticks pass 80 % of.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";

import { assertQuiet, openPage, startBrowser } from "./browser.mjs";

const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) {
  args[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
}
for (const key of ["tamo-view", "replay", "work", "screenshot"]) {
  if (!args[key]) {
    console.error("missing --" + key);
    process.exit(2);
  }
}

const replayLines = fs
  .readFileSync(args.replay, "utf8")
  .split("\n")
  .filter((l) => l !== "");
const records = replayLines.map((l) => JSON.parse(l));
const ticks = records.filter((r) => r.type === "tick");
const think = [0, 1].map((seat) => records.find((r) => r.type === "think" && r.seat === seat));
const drawingsLine = records.find((r) => r.type === "drawings");
assert.ok(think[0] && think[1], "the test replay needs both seats' think times");
assert.ok(drawingsLine, "the test replay needs an agent's drawings");
const drawer = drawingsLine.seat;
const indexOf = new Map(ticks.map((t, k) => [t.tick, k]));

fs.rmSync(args.work, { recursive: true, force: true });
fs.mkdirSync(args.work, { recursive: true });

// Writes `lines` as a replay and makes its page with tamo_view and the extra arguments.
function makePage(name, lines, ...more) {
  const jsonl = path.join(args.work, name + ".jsonl");
  const html = path.join(args.work, name + ".html");
  fs.writeFileSync(jsonl, lines.join("\n") + "\n");
  const run = spawnSync(args["tamo-view"], [jsonl, "-o", html, ...more], { encoding: "utf8" });
  assert.equal(run.status, 0, "tamo_view failed: " + run.stderr);
  return { html, out: run.stdout };
}

let browser;
before(async () => {
  browser = await startBrowser("agents");
});
after(async () => {
  if (browser) await browser.close();
});

// Opens a page, also noting every console message of any kind: the page writes none.
async function open(html) {
  const opened = await openPage(browser.context, html, () => window.tamoViewer !== undefined);
  opened.messages = [];
  opened.page.on("console", (m) => opened.messages.push(m.type() + ": " + m.text()));
  return opened;
}

function assertSilent(opened) {
  assertQuiet(opened);
  assert.deepEqual(opened.messages, [], "console messages");
}

const viewerState = (page) => page.evaluate(() => window.tamoViewer.state());

async function showTick(page, tick) {
  await page.locator("#tick-slider").fill(String(indexOf.get(tick)));
  assert.equal((await viewerState(page)).tick, tick);
}

// The page's words for a time (Agents.timeText).
function timeText(us) {
  return us < 1000 ? us + " \u00b5s" : (us / 1000).toFixed(us < 10000 ? 2 : 1) + " ms";
}

const overLimit = (line, us) => us * 100 > line.deadline_us * 80;

const page = makePage("agents", replayLines).html;

test("each seat's think times are a track with its deadline; the panel gives the shown tick's", async () => {
  const opened = await open(page);
  const { page: p } = opened;
  assert.equal(await p.isVisible("#think-track"), true);
  const lanes = await p.evaluate(() =>
    [...document.querySelectorAll("#think-track .think-lane")].map((g) => ({
      seat: Number(g.dataset.seat),
      bars: Number(g.dataset.bars),
      over: (g.querySelector(".think-bars.over").getAttribute("d").match(/M/g) || []).length,
      deadlines: g.querySelectorAll(".think-deadline").length,
      label: g.querySelector(".think-axis").textContent,
    })),
  );
  assert.deepEqual(
    lanes,
    think.map((line) => ({
      seat: line.seat,
      bars: line.times.length,
      over: line.times.filter(([, us]) => overLimit(line, us)).length,
      deadlines: 1,
      label: timeText(line.deadline_us),
    })),
  );
  // The drawer's slow ticks pass 80 % of this replay's deadline: they are the warning bars.
  const slow = think[drawer].times.filter(([, us]) => overLimit(think[drawer], us));
  assert.ok(slow.length >= 2, "the test replay's slow ticks must pass 80 % of the deadline");
  for (const [tick, us] of [slow[1], think[drawer].times[7]]) {
    await showTick(p, tick);
    const shown = await p.textContent(
      `#agents-panel .agent-seat[data-seat="${drawer}"] .tick-time`,
    );
    assert.ok(shown.startsWith(timeText(us)), `tick ${tick}: ${shown}, expected ${timeText(us)}`);
    assert.equal(shown.includes("deadline"), overLimit(think[drawer], us), shown);
  }
  const figures = think[drawer].figures;
  const panel = await p.textContent("#agents-panel");
  assert.ok(panel.includes("median " + timeText(figures.median_us)), panel);
  assert.ok(panel.includes("99 % " + timeText(figures.p99_us)), panel);
  // Pressing the track at a tick's place shows that tick, as the strip does.
  const box = await p.locator("#think-track").boundingBox();
  const k = Math.floor(ticks.length / 3);
  const x = box.x + 34 + (k / (ticks.length - 1)) * (box.width - 34 - 12);
  await p.mouse.click(x, box.y + box.height / 2);
  assert.ok(Math.abs((await viewerState(p)).index - k) <= 1);
  await showTick(p, slow[1][0] + 1);
  fs.mkdirSync(path.dirname(args.screenshot), { recursive: true });
  await p.screenshot({ path: args.screenshot });
  assertSilent(opened);
  await p.close();
});

// The drawings of one tick as the arena draws them, in world units (the drawing flips y).
const drawnAt = (p, seat) =>
  p.evaluate((s) => {
    const layer = document.querySelector(`#arena .layer-drawings[data-seat="${s}"]`);
    const num = (e, a) => Number(e.getAttribute(a));
    return {
      visible: layer !== null && window.getComputedStyle(layer).display !== "none",
      circles: [...layer.querySelectorAll("circle.drawing-circle")].map((c) => ({
        at: [num(c, "cx"), -num(c, "cy")],
        r: num(c, "r"),
        colour: c.getAttribute("class").replace("drawing-circle draw-", ""),
      })),
      texts: [...layer.querySelectorAll("text.drawing-text")].map((t) => t.textContent),
    };
  }, seat);

test("an agent's drawings are drawn at their ticks, and hidden when its seat's layer is off", async () => {
  const opened = await open(page);
  const { page: p } = opened;
  const byTick = new Map();
  for (const d of drawingsLine.drawings) {
    if (!byTick.has(d[0])) byTick.set(d[0], []);
    byTick.get(d[0]).push(d);
  }
  // A tick with a circle and a text, and a slow tick, which has none.
  const tick = [...byTick.keys()].find((t) => t > 10 && byTick.get(t).length >= 2);
  const empty = think[drawer].times.find(([t]) => t > 0 && !byTick.has(t))[0];
  assert.equal(await p.isVisible("#drawings" + drawer), true);
  assert.equal(await p.isVisible("#drawings" + (1 - drawer)), false, "the other seat drew nothing");

  await showTick(p, tick);
  const drawn = await drawnAt(p, drawer);
  const circles = byTick.get(tick).filter((d) => d[1] === "circle");
  const texts = byTick.get(tick).map((d) => d[d.length - 1]);
  assert.equal(drawn.visible, true);
  assert.deepEqual(
    drawn.circles,
    circles.map((d) => ({ at: [d[3], d[4]], r: d[5], colour: d[2] })),
  );
  assert.deepEqual(drawn.texts, texts);
  assert.deepEqual((await viewerState(p)).drawingsShown[drawer], byTick.get(tick).length);
  // A stranger's text stays text, in the arena and in the panel.
  const listed = await p.$$eval(
    `#agents-panel .agent-seat[data-seat="${drawer}"] .agent-texts li`,
    (li) => li.map((e) => e.textContent),
  );
  assert.deepEqual(listed, texts);
  assert.ok(
    texts.some((t) => t.includes("<b>")),
    "the fake's text holds markup to keep as text",
  );
  assert.equal(await p.locator("#arena b, #side b").count(), 0);

  await showTick(p, empty);
  assert.deepEqual((await drawnAt(p, drawer)).circles, []);

  // Off with its button: nothing drawn, the panel says so; on again with `d`.
  await showTick(p, tick);
  await p.click("#drawings" + drawer);
  let s = await viewerState(p);
  assert.equal(s.drawingsOn[drawer], false);
  assert.equal(s.drawingsShown[drawer], 0);
  assert.equal((await drawnAt(p, drawer)).visible, false);
  assert.equal(await p.locator(`#arena .layer-drawings[data-seat="${drawer}"] *`).count(), 0);
  assert.equal(await p.getAttribute("#drawings" + drawer, "aria-pressed"), "false");
  const off = await p.textContent(`#agents-panel .agent-seat[data-seat="${drawer}"] .agent-texts`);
  assert.equal(off, "drawings turned off");
  await p.keyboard.press("d");
  s = await viewerState(p);
  assert.equal(s.drawingsOn[drawer], true);
  assert.deepEqual((await drawnAt(p, drawer)).texts, texts);
  assertSilent(opened);
  await p.close();
});

test("damaged think and drawings lines are skipped with a warning; the match still shows", async () => {
  const lines = replayLines.map((l) => {
    const o = JSON.parse(l);
    if (o.type === "think" && o.seat === 0) o.times[3] = [3, "slow"];
    if (o.type === "drawings") o.drawings[1][2] = "pink";
    return JSON.stringify(o);
  });
  const opened = await open(makePage("damaged", lines).html);
  const { page: p } = opened;
  const s = await viewerState(p);
  assert.equal(s.count, ticks.length);
  assert.equal(s.agentProblems.length, 2, s.agentProblems.join("\n"));
  const banner = await p.textContent("#banner");
  assert.match(banner, /Skipped 2 lines of the agents' think times and drawings/);
  assert.match(banner, /\(think\): times\[3\] is invalid/);
  assert.match(banner, /\(drawings\): drawings\[1\]\[2\] is invalid: "pink"/);
  // Seat 1's times still make their lane; nothing of the damaged lines is drawn.
  assert.equal(await p.locator("#think-track .think-lane").count(), 1);
  assert.equal(await p.isVisible("#drawings" + drawer), false);
  assert.equal(await p.locator("#arena .layer-drawings").count(), 0);
  assertSilent(opened);
  await p.close();

  // A replay from before the host timed the agents: no track, no panel, as before.
  const older = replayLines.filter((l) => !/^\{"type":"(think|drawings)"/.test(l));
  const plain = await open(makePage("older", older).html);
  assert.equal(await plain.page.isVisible("#think-track"), false);
  assert.equal(await plain.page.isVisible("#agents-panel"), false);
  assertSilent(plain);
  await plain.page.close();
});

test("a page kept within its budget says how many drawings it left out", async () => {
  // A stranger's replay may hold far more drawings than the host keeps: these take the page
  // past 1 MB.
  const heavy = replayLines.map((l) => {
    const o = JSON.parse(l);
    if (o.type !== "drawings") return l;
    const many = [];
    for (let k = 0; many.length < 16000; k++) many.push(...o.drawings);
    o.drawings = many.slice(0, 16000).sort((a, b) => a[0] - b[0]);
    return JSON.stringify(o);
  });
  const made = makePage("heavy", heavy, "--page-budget", "1");
  const said = made.out.match(/seat \d: (\d+) drawings left out, the last first/);
  assert.ok(said, made.out);
  assert.ok(fs.statSync(made.html).size <= 1000 * 1000);
  const opened = await open(made.html);
  const panel = await opened.page.textContent("#agents-panel");
  const shown = panel.match(/([\d,]+) drawings left out to keep this page within 1 MB/);
  assert.ok(shown, panel);
  assert.equal(Number(shown[1].replace(/,/g, "")), Number(said[1]));
  // The last ticks lost theirs; the first keep them.
  const first = drawingsLine.drawings[0][0];
  await showTick(opened.page, first);
  assert.ok((await viewerState(opened.page)).drawingsShown[drawer] > 0);
  await opened.page.keyboard.press("End");
  assert.equal((await viewerState(opened.page)).drawingsShown[drawer], 0);
  assertSilent(opened);
  await opened.page.close();
});
