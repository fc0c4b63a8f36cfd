// Load time of replay pages in headless system Chromium, with and without explanations: the
// time from navigation to the first drawn frame (the page's "tamo-first-frame" mark, set after
// the paint that follows its first render), median of several runs, and each page's size.
// A benchmark, not a test: it prints figures and checks nothing.
// Usage: node load_bench.mjs --tamo-view EXE --replay REPLAY.jsonl --explanations EXPLAIN.jsonl
//          --work DIR [--runs N]
// Besides the page without explanations and the one with EXPLAIN.jsonl as it is, it makes two
// larger explanations for the replay out of EXPLAIN.jsonl: its turns spread over every tick
// of the replay ("spread"), and the same with every hero given the fixture's largest search
// ("heavy"). Their content does not fit the replay; only the sizes and the work matter here.
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

import { startBrowser } from "./browser.mjs";

const args = { runs: "7" };
for (let i = 2; i + 1 < process.argv.length; i += 2) {
  args[process.argv[i].replace(/^--/, "")] = process.argv[i + 1];
}
for (const key of ["tamo-view", "replay", "explanations", "work"]) {
  if (!args[key]) {
    console.error("missing --" + key);
    process.exit(2);
  }
}
const runs = Number(args.runs);
fs.mkdirSync(args.work, { recursive: true });

const readLines = (file) =>
  fs
    .readFileSync(file, "utf8")
    .split("\n")
    .filter((l) => l.trim() !== "");
const replayTicks = readLines(args.replay)
  .map((l) => JSON.parse(l))
  .filter((r) => r.type === "tick")
  .map((r) => r.tick);
const fixture = readLines(args.explanations).map((l) => JSON.parse(l));
const seatLines = fixture.filter((o) => o.type === "seat");
const turns = fixture.filter((o) => o.type === "turn");

// The fixture's turns of each seat, one per tick of the replay, in the fixture's order.
function spread(heroOf) {
  const lines = seatLines.map((o) => JSON.stringify(o));
  for (const seat of [0, 1]) {
    const own = turns.filter((t) => t.seat === seat);
    if (own.length === 0) continue;
    replayTicks.forEach((tick, k) => {
      const turn = own[k % own.length];
      lines.push(JSON.stringify({ ...turn, tick, heroes: turn.heroes.map(heroOf) }));
    });
  }
  return lines.join("\n") + "\n";
}
const size = (h) => (h.search && h.search.tree ? h.search.tree.drawn : 0);
const largest = turns.flatMap((t) => t.heroes).reduce((a, b) => (size(b) > size(a) ? b : a));

const cases = [
  { name: "none", text: null },
  { name: "fixture", text: fs.readFileSync(args.explanations, "utf8") },
  { name: "spread", text: spread((h) => h) },
  { name: "heavy", text: spread(() => largest) },
];

function makePage(c) {
  const html = path.join(args.work, "bench-" + c.name + ".html");
  const argv = [args.replay, "-o", html];
  if (c.text !== null) {
    const file = path.join(args.work, "bench-" + c.name + ".explain.jsonl");
    fs.writeFileSync(file, c.text);
    argv.push("--explanations", file);
  }
  const run = spawnSync(args["tamo-view"], argv, { encoding: "utf8" });
  if (run.status !== 0) throw new Error("tamo_view failed: " + run.stderr);
  return html;
}

const browser = await startBrowser("viewer-bench");
const context = browser.context;

async function firstFrame(html) {
  const page = await context.newPage();
  await page.goto(pathToFileURL(html).href);
  await page.waitForFunction(() => performance.getEntriesByName("tamo-first-frame").length > 0);
  const ms = await page.evaluate(
    () => performance.getEntriesByName("tamo-first-frame")[0].startTime,
  );
  const problems = await page.evaluate(() => window.tamoViewer.state().explainProblems.length);
  await page.close();
  if (problems) throw new Error(html + ": " + problems + " explanation lines skipped");
  return ms;
}

const median = (xs) => xs.slice().sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mb = (bytes) => (bytes / 1e6).toFixed(2);
const basePage = { size: 0 };
console.log(
  "explanations  explain MB  page MB  page growth per explain MB  " +
    "first frame ms (median of " +
    runs +
    ", min-max)",
);
for (const c of cases) {
  const html = makePage(c);
  const pageSize = fs.statSync(html).size;
  const explainSize = c.text === null ? 0 : Buffer.byteLength(c.text);
  if (c.text === null) basePage.size = pageSize;
  await firstFrame(html); // warm-up
  const times = [];
  for (let k = 0; k < runs; k++) times.push(await firstFrame(html));
  const growth = explainSize ? ((pageSize - basePage.size) / explainSize).toFixed(3) : "-";
  console.log(
    [
      c.name.padEnd(12),
      mb(explainSize).padStart(10),
      mb(pageSize).padStart(8),
      growth.padStart(27),
      (
        median(times).toFixed(0) +
        " (" +
        Math.min(...times).toFixed(0) +
        "-" +
        Math.max(...times).toFixed(0) +
        ")"
      ).padStart(16),
    ].join("  "),
  );
}
await browser.close();
