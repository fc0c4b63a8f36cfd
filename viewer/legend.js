// The legend: what the order colours, the shapes on the arena and, on a page with
// explanations, the overlay and the strip lanes mean. The sizes it names are the game's,
// from the replay's header where it carries them.
/* global Rules, Dom, Shapes, Format, Codes */
/* exported Legend */
const Legend = (() => {
  "use strict";
  const { el, svgEl } = Dom;
  const { diamondPath, arrowPath, ringPath } = Shapes;

  function render(box, header, explained) {
    box.replaceChildren();
    for (const [code, o] of Object.entries(Codes.ORDERS)) {
      const row = el("div", "legend-row", null, box);
      const line = svgEl("svg", { width: 34, height: 10, class: "legend-line" }, row);
      svgEl("line", { x1: 2, y1: 5, x2: 32, y2: 5, class: "target order-" + code }, line);
      el("span", "badge order-" + code, code + " " + o.name, row);
      el("span", "legend-text", o.text, row);
    }
    const samples = el("div", "legend-samples", null, box);
    const sample = (text, draw) => {
      const row = el("div", "legend-row", null, samples);
      const frame = { width: 22, height: 22, viewBox: "-130 -130 260 260", class: "legend-sample" };
      draw(svgEl("g", {}, svgEl("svg", frame, row)));
      el("span", "legend-text", text, row);
    };
    arenaSamples(sample, header);
    if (!explained) return;
    explainSamples(sample);
    const lane = (kind, text) => {
      const row = el("div", "legend-row", null, samples);
      const frame = svgEl("svg", { width: 22, height: 22, class: "legend-sample" }, row);
      svgEl("rect", { class: "strip-explain " + kind, width: 22, height: 9, y: 6 }, frame);
      el("span", "legend-text", text, row);
    };
    lane("limit", "strip \u25c7: search at its limit");
    lane("differ", "strip \u25c7: command differs");
  }

  const size = (r) => " (" + Format.number(r) + ")";

  function arenaSamples(sample, header) {
    const hero = (g, className, r) => {
      const body = svgEl("g", { class: className }, g);
      svgEl("circle", { class: "body", r }, body);
      return body;
    };
    sample("hero, index, heading", (g) => hero(g, "hero seat0", 90));
    sample("carrying a token", (g) => {
      const carrier = hero(g, "hero seat1 homebound", 80);
      svgEl("circle", { class: "token", r: 40, cx: 60, cy: -70 }, carrier);
    });
    sample("recovering (status 0)", (g) => hero(g, "hero seat0 recovering", 90));
    sample("token at the centre", (g) =>
      svgEl("path", { class: "centre-token", d: diamondPath([0, 0], 80) }, g),
    );
    sample("linked point", (g) =>
      svgEl("path", { class: "linked seat1", d: diamondPath([0, 0], 70) }, g),
    );
    sample("extra point" + size(Rules.EXTRA_RADIUS), (g) =>
      svgEl("circle", { class: "extra", r: 100 }, g),
    );
    sample("obstacle" + size(header.obstacleRadius), (g) =>
      svgEl("circle", { class: "obstacle", r: 100 }, g),
    );
    sample("home" + size(header.homeRadius), (g) =>
      svgEl("circle", { r: 100 }, svgEl("g", { class: "home seat0" }, g)),
    );
    sample("origin", (g) => {
      const o = svgEl("g", { class: "origin" }, g);
      svgEl("circle", { r: 50 }, o);
      svgEl("path", { d: "M -110 0 H 110 M 0 -110 V 110" }, o);
    });
    // See Place: points far off the arena, and points that are not numbers.
    sample("far off: drawn at the edge", (g) =>
      svgEl("path", { class: "off-mark off-edge", d: arrowPath([-80, 0], [1, 0], 0, 180) }, g),
    );
    sample("no place: drawn at the hero or the centre", (g) =>
      svgEl("path", { class: "off-mark off-anchor", d: ringPath([0, 0], 90) }, g),
    );
  }

  function explainSamples(sample) {
    sample("search tree, rays", (g) => {
      svgEl("path", { class: "explain-ray", d: "M -100 80 L 0 -20 L 100 60 M 0 -20 L 20 -110" }, g);
      const d = "M -100 80 h0 M 0 -20 h0 M 100 60 h0 M 20 -110 h0";
      svgEl("path", { class: "explain-node", d }, g);
    });
    sample("route to the waypoint", (g) => {
      svgEl("polyline", { class: "explain-route", points: "-110,90 -20,-10 100,-90" }, g);
    });
    sample("blocker a ray met" + size(Rules.BLOCK_RADIUS), (g) =>
      svgEl("circle", { class: "explain-blocker", r: 100 }, g),
    );
    sample("held pair", (g) =>
      svgEl("line", { class: "explain-held", x1: -110, y1: 0, x2: 110, y2: 0 }, g),
    );
  }

  return Object.freeze({ render });
})();
