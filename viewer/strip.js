// The score-over-time strip under the arena: both teams' scores as step lines over the whole
// match, a dot per delivery, a lane of event ticks that shows where the action is, a lane per
// explained seat (route searches at their node limit, commands that differ from the
// recomputed ones), and a cursor at the shown tick. Pressing or dragging on it seeks.
/* global Dom, Codes */
/* exported Strip */
const Strip = (() => {
  "use strict";
  const { svgEl } = Dom;

  const HEIGHT = 98;
  const PAD = Object.freeze({ left: 34, right: 12, top: 8, bottom: 32 }); // the think track's too
  const LANE_HEIGHT = 9;
  const EXPLAIN_LANE_TITLE =
    "route search at its node limit; command sent differs from the recomputed one";

  // `explainLanes`: from Explain.lanes, empty when nothing is explained.
  function build(svg, ticks, explainLanes, onSeek) {
    const strip = { svg, ticks, explainLanes, cursor: null, width: 0 };
    seekOnPress(svg, ticks.length, onSeek);
    return strip;
  }

  // Pressing or dragging on `svg`, laid out as the strip is, seeks to the tick index under the
  // pointer, of `count`.
  function seekOnPress(svg, count, onSeek) {
    let dragging = false;
    const seek = (ev) => {
      const rect = svg.getBoundingClientRect();
      const span = rect.width - PAD.left - PAD.right;
      const f = Math.min(Math.max((ev.clientX - rect.left - PAD.left) / span, 0), 1);
      onSeek(Math.round(f * (count - 1)));
    };
    svg.addEventListener("pointerdown", (ev) => {
      dragging = true;
      svg.setPointerCapture(ev.pointerId);
      seek(ev);
    });
    svg.addEventListener("pointermove", (ev) => {
      if (dragging) seek(ev);
    });
    svg.addEventListener("pointerup", () => {
      dragging = false;
    });
    svg.addEventListener("pointercancel", () => {
      dragging = false;
    });
  }

  // Where the tick index `index` of `count` lies across a strip `width` wide.
  function xAt(width, count, index) {
    const span = width - PAD.left - PAD.right;
    return PAD.left + (count > 1 ? (index / (count - 1)) * span : span / 2);
  }

  function xOf(strip, index) {
    return xAt(strip.width, strip.ticks.length, index);
  }

  function axisLabel(svg, attrs, text) {
    svgEl("text", { class: "strip-axis", ...attrs }, svg).textContent = text;
  }

  // The mark left of the lane that starts at `laneY`, in the seat's colour.
  function laneLabel(strip, seat, laneY, text) {
    const at = { x: PAD.left - 6, y: laneY + LANE_HEIGHT - 1, "text-anchor": "end" };
    svgEl("text", { class: "strip-axis seat" + seat, ...at }, strip.svg).textContent = text;
  }

  // Redraws everything; called once and whenever the strip's width changes.
  function draw(strip, index) {
    const svg = strip.svg;
    const width = Math.max(svg.clientWidth, 200);
    const height = HEIGHT + strip.explainLanes.length * (LANE_HEIGHT + 1);
    strip.width = width;
    svg.setAttribute("viewBox", "0 0 " + width + " " + height);
    svg.style.height = height + "px";
    svg.replaceChildren();
    const ticks = strip.ticks;
    const top = PAD.top;
    const bottom = HEIGHT - PAD.bottom;
    const maxScore = Math.max(1, ...ticks.map((t) => Math.max(t.score[0], t.score[1])));
    const y = (s) => bottom - (s / maxScore) * (bottom - top);

    const inner = {
      x: PAD.left,
      y: top,
      width: width - PAD.left - PAD.right,
      height: bottom - top,
    };
    svgEl("rect", { class: "strip-bg", ...inner }, svg);
    for (let s = 0; s <= maxScore; s += Math.max(1, Math.ceil(maxScore / 4))) {
      const grid = { x1: PAD.left, x2: width - PAD.right, y1: y(s), y2: y(s) };
      svgEl("line", { class: "strip-grid", ...grid }, svg);
      axisLabel(svg, { x: PAD.left - 6, y: y(s) + 4, "text-anchor": "end" }, String(s));
    }
    drawEventLanes(strip, bottom + 3);
    const lanesEnd = drawExplainLanes(strip, bottom + 3 + 2 * (LANE_HEIGHT + 1));
    axisLabel(svg, { x: PAD.left, y: height - 5 }, "tick " + ticks[0].tick);
    const lastAt = { x: width - PAD.right, y: height - 5, "text-anchor": "end" };
    axisLabel(svg, lastAt, "tick " + ticks[ticks.length - 1].tick);
    for (let seat = 0; seat < 2; seat++) drawScoreLine(strip, seat, y);
    strip.cursor = svgEl("line", { class: "strip-cursor", y1: top - 4, y2: lanesEnd }, svg);
    moveCursor(strip, index);
  }

  // One lane per seat from `y` down, a tick mark per event in the event's colour.
  function drawEventLanes(strip, y) {
    for (let seat = 0; seat < 2; seat++) {
      const laneY = y + seat * (LANE_HEIGHT + 1);
      const lane = svgEl("g", { class: "strip-lane" }, strip.svg);
      strip.ticks.forEach((t, k) => {
        for (const e of t.events) {
          if (e.seat !== seat || e.kind === "delivery") continue;
          const at = { x: xOf(strip, k) - 0.75, y: laneY, width: 1.5, height: LANE_HEIGHT };
          svgEl("rect", { class: "strip-event " + Codes.eventClass(e.kind), ...at }, lane);
        }
      });
      laneLabel(strip, seat, laneY, "\u25cf");
    }
  }

  // The seat's score as a step line, with a dot at each of its deliveries.
  function drawScoreLine(strip, seat, y) {
    const ticks = strip.ticks;
    let d = "M " + xOf(strip, 0) + " " + y(ticks[0].score[seat]);
    for (let k = 1; k < ticks.length; k++) {
      d += " H " + xOf(strip, k) + " V " + y(ticks[k].score[seat]);
    }
    svgEl("path", { class: "strip-line seat" + seat, d }, strip.svg);
    ticks.forEach((t, k) => {
      for (const e of t.events) {
        if (e.kind === "delivery" && e.seat === seat) {
          const at = { cx: xOf(strip, k), cy: y(t.score[seat]), r: 3.5 };
          svgEl("circle", { class: "strip-dot seat" + seat, ...at }, strip.svg);
        }
      }
    });
  }

  // The explained seats' lanes from `y` down; returns where they end. Neighbouring ticks are
  // joined into one mark, so a long stretch costs one shape.
  function drawExplainLanes(strip, y) {
    strip.explainLanes.forEach((lane, k) => {
      const laneY = y + k * (LANE_HEIGHT + 1);
      const g = svgEl("g", { class: "strip-explain-lane", "data-seat": lane.seat }, strip.svg);
      svgEl("title", {}, g).textContent = "seat " + lane.seat + ": " + EXPLAIN_LANE_TITLE;
      const marks = { limit: lane.limit, differ: lane.differing };
      for (const [kind, indices] of Object.entries(marks)) {
        for (const [from, to] of indexRuns(indices)) {
          const x = xOf(strip, from) - 0.75;
          const width = xOf(strip, to) + 0.75 - x;
          const at = { x, y: laneY, width, height: LANE_HEIGHT, "data-from": from, "data-to": to };
          svgEl("rect", { class: "strip-explain " + kind, ...at }, g);
        }
      }
      laneLabel(strip, lane.seat, laneY, "\u25c7");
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

  function moveCursor(strip, index) {
    if (!strip.cursor) return;
    const x = xOf(strip, index);
    strip.cursor.setAttribute("x1", x);
    strip.cursor.setAttribute("x2", x);
  }

  return Object.freeze({ PAD, build, draw, moveCursor, seekOnPress, xAt });
})();
