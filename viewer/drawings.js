// The drawings an agent made, over the arena: a layer per seat, under the heroes, that shows
// the shown tick's points, lines, circles and texts in the agent's chosen colours and can be
// turned off. Every point is placed as the arena places its own (see Place); a text stays text.
/* global Dom, Shapes, Place */
/* exported Drawings */
const Drawings = (() => {
  "use strict";
  const { svgEl } = Dom;
  const { sx, sy } = Shapes;
  const { AT_ANCHOR } = Place;

  const POINT_RADIUS = 14;
  const LABEL_GAP = 24;

  // A layer per seat that drew, inserted under the heroes of `arena`.
  function build(arena, agents) {
    const layers = [0, 1].map((seat) => {
      if (agents.drawings[seat] === null) return null;
      const g = svgEl("g", { class: "layer-drawings seat" + seat, "data-seat": seat });
      arena.svg.insertBefore(g, arena.heroLayer);
      return g;
    });
    return { arena, layers, key: null, shown: [0, 0] };
  }

  function label(g, colour, at, text) {
    if (text === "") return;
    const t = svgEl("text", { class: "drawing-text draw-" + colour, x: sx(at), y: sy(at) }, g);
    t.textContent = text;
  }

  // One drawing into `g`, its points placed by `place`; a circle is drawn no larger than four
  // arena radii.
  function drawOne(g, d, place, radius) {
    const n = d.numbers;
    const colour = "draw-" + d.colour;
    const a = place([n[0], n[1]], 10);
    if (a.off === AT_ANCHOR) return; // nowhere to draw it; the panel still lists its text
    const at = a.at;
    const above = (r) => [at[0], at[1] + r + LABEL_GAP];
    if (d.shape === "point") {
      const dot = { class: "drawing-point " + colour, cx: sx(at), cy: sy(at), r: POINT_RADIUS };
      svgEl("circle", dot, g);
      label(g, d.colour, above(POINT_RADIUS), d.text);
    } else if (d.shape === "circle") {
      const r = Number.isFinite(n[2]) ? Math.min(Math.max(n[2], 0), 4 * radius) : 0;
      svgEl("circle", { class: "drawing-circle " + colour, cx: sx(at), cy: sy(at), r }, g);
      label(g, d.colour, above(r), d.text);
    } else if (d.shape === "line") {
      const b = place([n[2], n[3]], 10);
      if (b.off === AT_ANCHOR) return;
      const line = {
        class: "drawing-line " + colour,
        x1: sx(at),
        y1: sy(at),
        x2: sx(b.at),
        y2: sy(b.at),
      };
      svgEl("line", line, g);
      label(g, d.colour, [(at[0] + b.at[0]) / 2, (at[1] + b.at[1]) / 2 + LABEL_GAP], d.text);
    } else {
      label(g, d.colour, at, d.text);
    }
  }

  // Shows the drawings of `tick` for the seats whose layer is on (`on[seat]`); shapes are made
  // again only when the tick or a layer changes.
  function draw(layers, agents, tick, on) {
    const key = [tick, on[0], on[1]].join(" ");
    if (key === layers.key) return;
    layers.key = key;
    const radius = layers.arena.header.arenaRadius;
    layers.layers.forEach((g, seat) => {
      if (g === null) return;
      g.replaceChildren();
      g.style.display = on[seat] ? "" : "none";
      const list = agents.drawings[seat].byTick.get(tick) || [];
      layers.shown[seat] = on[seat] ? list.length : 0;
      if (!on[seat]) return;
      const marks = Place.marks();
      const place = (p, size) => {
        const placed = Place.place(p, radius);
        Place.note(marks, placed, size);
        return placed;
      };
      for (const d of list) drawOne(g, d, place, radius);
      Place.draw(marks, g);
    });
  }

  return Object.freeze({ build, draw });
})();
