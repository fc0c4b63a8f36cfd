// Where a point read from a replay or its explanations is drawn. A stranger's replay may hold
// any value there. A point whose coordinates are finite and lie within FAR_RADII arena radii of
// the centre is drawn where it is. One farther out is drawn on the arena's edge in its
// direction, with an outward arrow. One with a coordinate that is not a finite number (a `null`
// in the replay, or anything but a number) has no direction: it is drawn at an anchor its
// caller chooses (the hero it belongs to, the node it grew from), inside a dashed ring. The
// panels give the values themselves. The page thus never writes a huge number into SVG, which
// the browser cannot read (1e308 is rejected with a console error).
/* global Dom, Shapes, Replay */
/* exported Place */
const Place = (() => {
  "use strict";
  const { svgEl } = Dom;
  const { isNumber } = Replay;

  const FAR_RADII = 2;
  // How a point was placed: where it is, on the arena's edge, or at its anchor.
  const AT_POINT = "";
  const AT_EDGE = "edge";
  const AT_ANCHOR = "anchor";
  const ORIGIN = Object.freeze([0, 0]);
  const ARROW = 46; // the outward arrow's length; it starts just outside the arena's edge
  const ARROW_GAP = 4;
  const RING_GAP = 20; // between what is drawn at an anchor and the ring around it

  // Returns {at, off, dir}: `at` the world point to draw at (`p` itself when it is drawn where it
  // is), `off` one of "", "edge" and "anchor", `dir` the unit vector from the centre towards
  // the point for an edge, else null.
  function place(p, arenaRadius, anchor) {
    const x = Array.isArray(p) ? p[0] : undefined;
    const y = Array.isArray(p) ? p[1] : undefined;
    if (!isNumber(x) || !isNumber(y)) return { at: anchor || ORIGIN, off: AT_ANCHOR, dir: null };
    // Scaled first, so that the direction of a point near the largest doubles is still found.
    const m = Math.max(Math.abs(x), Math.abs(y));
    if (m === 0) return { at: p, off: AT_POINT, dir: null };
    const len = Math.hypot(x / m, y / m);
    if (len * m <= FAR_RADII * arenaRadius) return { at: p, off: AT_POINT, dir: null };
    const dir = [x / m / len, y / m / len];
    return { at: [dir[0] * arenaRadius, dir[1] * arenaRadius], off: AT_EDGE, dir };
  }

  // The marker of a point that is not drawn where it is, or "": an arrow pointing out of the
  // arena just outside its edge (where the fitted view still shows it), or a ring around the
  // shape of radius `size` drawn at the anchor.
  function markPath(placed, size) {
    if (placed.off === AT_EDGE) return Shapes.arrowPath(placed.at, placed.dir, ARROW_GAP, ARROW);
    if (placed.off === AT_ANCHOR) return Shapes.ringPath(placed.at, size + RING_GAP);
    return "";
  }

  // The class of a marker: "off-edge" or "off-anchor".
  function markClass(placed) {
    return "off-" + placed.off;
  }

  // Markers of many points drawn as one path per kind: collect them with `note`, then `draw`.
  function marks() {
    return { [AT_EDGE]: [], [AT_ANCHOR]: [] };
  }

  function note(collected, placed, size) {
    if (placed.off !== AT_POINT) collected[placed.off].push(markPath(placed, size));
  }

  function draw(collected, g) {
    for (const [off, paths] of Object.entries(collected)) {
      if (paths.length) svgEl("path", { class: "off-mark off-" + off, d: paths.join(" ") }, g);
    }
  }

  return Object.freeze({
    AT_POINT,
    AT_EDGE,
    AT_ANCHOR,
    ORIGIN,
    place,
    markPath,
    markClass,
    marks,
    note,
    draw,
  });
})();
