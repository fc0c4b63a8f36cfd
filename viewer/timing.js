// The think-time track under the score strip: a lane per seat with a bar per answered tick,
// its height the time on a log scale, bars past 80 % of the deadline in a warning colour, the
// deadline as a dashed line, and a cursor at the shown tick. It lines up with the strip above
// it; pressing or dragging on it seeks.
/* global Dom, Strip, Agents */
/* exported Timing */
const Timing = (() => {
  "use strict";
  const { svgEl } = Dom;
  const { PAD } = Strip;

  const LANE_HEIGHT = 30;
  const LANE_GAP = 6;
  const TOP = 6;
  const FLOOR_US = 10; // the bottom of the scale

  // `agents` from Agents.read; the track is hidden when no seat has think times.
  function build(svg, ticks, agents, header, onSeek) {
    const seats = [0, 1].filter((seat) => agents.think[seat] !== null);
    const shown = seats.length > 0;
    const track = { svg, ticks, agents, header, seats, shown, cursor: null, width: 0, index: 0 };
    // An <svg> has no `hidden` property of its own: the attribute is set.
    svg.toggleAttribute("hidden", !shown);
    if (!shown) return track;
    Strip.seekOnPress(svg, ticks.length, onSeek);
    new ResizeObserver(() => draw(track)).observe(svg);
    return track;
  }

  function xOf(track, index) {
    return Strip.xAt(track.width, track.ticks.length, index);
  }

  // Heights on a log scale from FLOOR_US to a little above the deadline or the largest time.
  function scale(think, laneY) {
    const top = Math.max(think.deadlineUs, think.figures.maxUs) * 1.2;
    const low = Math.log(FLOOR_US);
    const span = Math.log(top) - low;
    return (us) => {
      const f = Math.min(Math.max((Math.log(Math.max(us, FLOOR_US)) - low) / span, 0), 1);
      return laneY + LANE_HEIGHT - f * LANE_HEIGHT;
    };
  }

  // Redraws everything; called once shown and whenever the track's width changes.
  function draw(track) {
    if (!track.shown) return;
    const svg = track.svg;
    const width = Math.max(svg.clientWidth, 200);
    const height = TOP + track.seats.length * (LANE_HEIGHT + LANE_GAP);
    track.width = width;
    svg.setAttribute("viewBox", "0 0 " + width + " " + height);
    svg.style.height = height + "px";
    svg.replaceChildren();
    const indexOf = new Map(track.ticks.map((t, k) => [t.tick, k]));
    track.seats.forEach((seat, lane) => {
      const think = track.agents.think[seat];
      const laneY = TOP + lane * (LANE_HEIGHT + LANE_GAP);
      const g = svgEl("g", { class: "think-lane", "data-seat": seat }, svg);
      const name = track.header.teams[seat].name;
      const deadline = Agents.timeText(think.deadlineUs);
      svgEl("title", {}, g).textContent =
        name + ": think time per tick; dashed line: the " + deadline + " deadline";
      const inner = {
        x: PAD.left,
        y: laneY,
        width: width - PAD.left - PAD.right,
        height: LANE_HEIGHT,
      };
      svgEl("rect", { class: "think-bg", ...inner }, g);
      const y = scale(think, laneY);
      const bars = { fast: [], slow: [] };
      let drawn = 0;
      for (const [tick, us] of think.byTick) {
        if (!indexOf.has(tick)) continue;
        const x = xOf(track, indexOf.get(tick)).toFixed(1);
        const over = us * 100 > think.deadlineUs * Agents.OVER_PERCENT;
        (over ? bars.slow : bars.fast).push(
          "M" + x + " " + (laneY + LANE_HEIGHT) + "V" + y(us).toFixed(1),
        );
        drawn++;
      }
      svgEl("path", { class: "think-bars", d: bars.fast.join("") }, g);
      svgEl("path", { class: "think-bars over", d: bars.slow.join("") }, g);
      g.dataset.bars = drawn;
      const line = {
        x1: PAD.left,
        x2: width - PAD.right,
        y1: y(think.deadlineUs),
        y2: y(think.deadlineUs),
      };
      svgEl("line", { class: "think-deadline", ...line }, g);
      const label = { x: width - PAD.right - 2, y: y(think.deadlineUs) + 9, "text-anchor": "end" };
      svgEl("text", { class: "think-axis", ...label }, g).textContent = deadline;
      const mark = { x: PAD.left - 6, y: laneY + LANE_HEIGHT / 2 + 4, "text-anchor": "end" };
      svgEl("text", { class: "strip-axis seat" + seat, ...mark }, g).textContent = "\u25f7";
    });
    track.cursor = svgEl("line", { class: "strip-cursor", y1: 0, y2: height }, svg);
    moveCursor(track, track.index);
  }

  function moveCursor(track, index) {
    track.index = index;
    if (!track.cursor) return;
    const x = xOf(track, index);
    track.cursor.setAttribute("x1", x);
    track.cursor.setAttribute("x2", x);
  }

  return Object.freeze({ build, draw, moveCursor });
})();
