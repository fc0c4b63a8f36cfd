"use strict";
// The score-over-time strip under the arena: both teams' scores as step lines over the whole
// match, a dot per delivery, a lane of event ticks that shows where the action is, a lane per
// explained seat (route searches at their node limit, commands that differ from the
// recomputed ones), and a cursor at the shown tick. Pressing or dragging on it seeks.

const STRIP_HEIGHT = 98;
const STRIP_PAD = { left: 34, right: 12, top: 8, bottom: 32 };
const LANE_HEIGHT = 9;

// `explainLanes`: from explainLanes() in explain.js, empty when nothing is explained.
function buildStrip(svg, ticks, explainLanes, onSeek) {
  const strip = { svg, ticks, explainLanes, onSeek, cursor: null, width: 0 };
  let dragging = false;
  const seek = (ev) => {
    const rect = svg.getBoundingClientRect();
    const span = rect.width - STRIP_PAD.left - STRIP_PAD.right;
    const f = Math.min(Math.max((ev.clientX - rect.left - STRIP_PAD.left) / span, 0), 1);
    onSeek(Math.round(f * (ticks.length - 1)));
  };
  svg.addEventListener("pointerdown", (ev) => {
    dragging = true;
    svg.setPointerCapture(ev.pointerId);
    seek(ev);
  });
  svg.addEventListener("pointermove", (ev) => { if (dragging) seek(ev); });
  svg.addEventListener("pointerup", () => { dragging = false; });
  svg.addEventListener("pointercancel", () => { dragging = false; });
  return strip;
}

function stripX(strip, index) {
  const span = strip.width - STRIP_PAD.left - STRIP_PAD.right;
  const n = strip.ticks.length;
  return STRIP_PAD.left + (n > 1 ? (index / (n - 1)) * span : span / 2);
}

// Redraws everything; called once and whenever the strip's width changes.
function drawStrip(strip, index) {
  const svg = strip.svg;
  const width = Math.max(svg.clientWidth, 200);
  const height = STRIP_HEIGHT + strip.explainLanes.length * (LANE_HEIGHT + 1);
  strip.width = width;
  svg.setAttribute("viewBox", "0 0 " + width + " " + height);
  svg.style.height = height + "px";
  svg.replaceChildren();
  const ticks = strip.ticks;
  const top = STRIP_PAD.top;
  const bottom = STRIP_HEIGHT - STRIP_PAD.bottom;
  const maxScore = Math.max(1, ...ticks.map((t) => Math.max(t.score[0], t.score[1])));
  const y = (s) => bottom - (s / maxScore) * (bottom - top);

  svgEl("rect", { class: "strip-bg", x: STRIP_PAD.left, y: top, width: width - STRIP_PAD.left - STRIP_PAD.right, height: bottom - top }, svg);
  for (let s = 0; s <= maxScore; s += Math.max(1, Math.ceil(maxScore / 4))) {
    svgEl("line", { class: "strip-grid", x1: STRIP_PAD.left, x2: width - STRIP_PAD.right, y1: y(s), y2: y(s) }, svg);
    const label = svgEl("text", { class: "strip-axis", x: STRIP_PAD.left - 6, y: y(s) + 4, "text-anchor": "end" }, svg);
    label.textContent = String(s);
  }
  // One lane per seat under the score, a tick mark per event in the event's colour.
  for (let seat = 0; seat < 2; seat++) {
    const laneY = bottom + 3 + seat * (LANE_HEIGHT + 1);
    const lane = svgEl("g", { class: "strip-lane" }, svg);
    ticks.forEach((t, k) => {
      for (const e of t.events) {
        if (e.seat !== seat || e.kind === "delivery") continue;
        const kind = EVENT_KINDS[e.kind] ? e.kind : "other";
        svgEl("rect", { class: "strip-event kind-" + kind, x: stripX(strip, k) - 0.75, y: laneY, width: 1.5, height: LANE_HEIGHT }, lane);
      }
    });
    const label = svgEl("text", { class: "strip-axis seat" + seat, x: STRIP_PAD.left - 6, y: laneY + LANE_HEIGHT - 1, "text-anchor": "end" }, svg);
    label.textContent = "\u25cf";
  }
  const lanesEnd = drawExplainLanes(strip, bottom + 3 + 2 * (LANE_HEIGHT + 1));
  const first = svgEl("text", { class: "strip-axis", x: STRIP_PAD.left, y: height - 5 }, svg);
  first.textContent = "tick " + ticks[0].tick;
  const last = svgEl("text", {
    class: "strip-axis", x: width - STRIP_PAD.right, y: height - 5, "text-anchor": "end",
  }, svg);
  last.textContent = "tick " + ticks[ticks.length - 1].tick;

  for (let seat = 0; seat < 2; seat++) {
    let d = "M " + stripX(strip, 0) + " " + y(ticks[0].score[seat]);
    for (let k = 1; k < ticks.length; k++) {
      d += " H " + stripX(strip, k) + " V " + y(ticks[k].score[seat]);
    }
    svgEl("path", { class: "strip-line seat" + seat, d }, svg);
    ticks.forEach((t, k) => {
      for (const e of t.events) {
        if (e.kind === "delivery" && e.seat === seat) {
          svgEl("circle", { class: "strip-dot seat" + seat, cx: stripX(strip, k), cy: y(t.score[seat]), r: 3.5 }, svg);
        }
      }
    });
  }
  strip.cursor = svgEl("line", { class: "strip-cursor", y1: top - 4, y2: lanesEnd }, svg);
  moveStripCursor(strip, index);
}

// The explained seats' lanes from `y` down; returns where they end. Neighbouring ticks are
// joined into one mark, so a long stretch costs one shape.
function drawExplainLanes(strip, y) {
  strip.explainLanes.forEach((lane, k) => {
    const laneY = y + k * (LANE_HEIGHT + 1);
    const g = svgEl("g", { class: "strip-explain-lane", "data-seat": lane.seat }, strip.svg);
    const title = svgEl("title", {}, g);
    title.textContent = "seat " + lane.seat + ": route search at its node limit; " +
      "command sent differs from the recomputed one";
    for (const [kind, indices] of [["limit", lane.limit], ["differ", lane.differing]]) {
      for (const [from, to] of indexRuns(indices)) {
        const x = stripX(strip, from) - 0.75;
        svgEl("rect", {
          class: "strip-explain " + kind, "data-from": from, "data-to": to,
          x, y: laneY, width: stripX(strip, to) + 0.75 - x, height: LANE_HEIGHT,
        }, g);
      }
    }
    const label = svgEl("text", {
      class: "strip-axis seat" + lane.seat, x: STRIP_PAD.left - 6, y: laneY + LANE_HEIGHT - 1,
      "text-anchor": "end",
    }, strip.svg);
    label.textContent = "\u25c7";
  });
  return y + strip.explainLanes.length * (LANE_HEIGHT + 1);
}

// Sorted indices as [first, last] runs of consecutive ones.
function indexRuns(indices) {
  const runs = [];
  for (const k of indices) {
    const run = runs[runs.length - 1];
    if (run && k <= run[1] + 1) run[1] = Math.max(run[1], k);
    else runs.push([k, k]);
  }
  return runs;
}

function moveStripCursor(strip, index) {
  if (!strip.cursor) return;
  const x = stripX(strip, index);
  strip.cursor.setAttribute("x1", x);
  strip.cursor.setAttribute("x2", x);
}
