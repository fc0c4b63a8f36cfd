// The explanation drawn over the arena for the selected hero at the shown tick: the tree of
// its route search (thin, under the heroes), the route from the goal to the waypoint, the
// circles the rays met, a deadlock hold and an arrow to the rival its tactic chose; with the
// routes toggle, the route of every explained hero. Shapes are made only for what is shown,
// and made again only when the tick, the selection or the toggle changes. Every point is placed
// as the arena places its own (see Place); a point without a place is drawn at the hero, or at
// the node its ray started from, and leaves the route.
/* global Rules, Dom, Shapes, Arena, Explain, Place */
/* exported Overlay */
const Overlay = (() => {
  "use strict";
  const { svgEl } = Dom;
  const { sx, sy, setLine, polylinePoints, diamondPath } = Shapes;
  const { AT_ANCHOR } = Place;

  const ARROW_HEAD = 34;

  // Afterwards `overlay.shown` tells what was drawn for the selected hero (null when nothing),
  // `overlay.routesShown` how many routes the toggle drew.
  function build(arena) {
    return { arena, layer: arena.explain, key: null, shown: null, routesShown: 0 };
  }

  // Places points for one drawing, noting the markers of those not drawn where they are; `size`
  // is the radius of the shape drawn for the point.
  function placer(radius) {
    const marks = Place.marks();
    const place = (p, anchor, size) => {
      const placed = Place.place(p, radius, anchor);
      Place.note(marks, placed, size);
      return placed;
    };
    return { marks, place };
  }

  // `options`: {selected: [seat, hero], allRoutes}.
  function draw(overlay, explain, frame, options) {
    const [seat, i] = options.selected;
    const key = [frame.tick, seat, i, options.allRoutes].join(" ");
    if (key === overlay.key) return;
    overlay.key = key;
    overlay.layer.replaceChildren();
    overlay.shown = null;
    const { arena } = overlay;
    const all = options.allRoutes;
    overlay.routesShown = all ? drawAllRoutes(arena, overlay.layer, explain, frame) : 0;
    if (seat < 0) return;
    const hero = Explain.heroAt(explain, seat, frame.tick, i);
    const team = frame.teams[seat];
    const h = team ? team.heroes[i] : null;
    if (!hero || !h) return;

    const g = svgEl("g", { class: "explain-hero seat" + seat }, overlay.layer);
    const search = hero.search;
    const from = Arena.heroPlace(arena, h).at;
    const { marks, place } = placer(arena.header.arenaRadius);
    const drawn = search ? drawSearch(g, search, place, from) : null;
    Place.draw(marks, g);
    overlay.shown = {
      seat,
      hero: i,
      tick: frame.tick,
      step: hero.step,
      rival: hero.rival,
      close: hero.close,
      heldWith: hero.heldWith,
      end: search ? search.end : null,
      nodes: search ? search.nodes : 0,
      badge: Explain.searchEndText(search),
      ...(drawn || { drawnNodes: 0, blockers: 0, routeEnd: null }),
      offMarks: { edge: marks[Place.AT_EDGE].length, anchor: marks[AT_ANCHOR].length },
    };
    const mate = hero.heldWith >= 0 ? team.heroes[hero.heldWith] : null;
    if (mate) drawHeld(g, from, Arena.heroPlace(arena, mate).at);
    const rivalTeam = frame.teams[1 - seat];
    const rival = hero.rival >= 0 && rivalTeam ? rivalTeam.heroes[hero.rival] : null;
    if (rival) drawRivalArrow(g, from, Arena.heroPlace(arena, rival).at, Explain.stepLabel(hero));
  }

  // The route from the goal to the waypoint through the points that have a place.
  function drawRoute(g, className, route, place, from) {
    const placed = route
      .slice()
      .reverse()
      .map((p) => place(p, from, 14));
    const along = placed.filter((q) => q.off !== AT_ANCHOR).map((q) => q.at);
    svgEl("polyline", { class: className, points: polylinePoints(along) }, g);
    return placed;
  }

  // The blockers, the tree and the route of the hero drawn at `from`; returns what was drawn.
  function drawSearch(g, search, place, from) {
    for (const b of search.blockers) {
      const { at, off } = place(b, from, Rules.BLOCK_RADIUS);
      if (off === AT_ANCHOR) continue;
      svgEl(
        "circle",
        { class: "explain-blocker", cx: sx(at), cy: sy(at), r: Rules.BLOCK_RADIUS },
        g,
      );
    }
    const drawnNodes = search.tree ? drawTree(g, search.tree, place, from) : 0;
    const goal = drawRoute(g, "explain-route", search.route, place, from)[0];
    if (goal.off !== AT_ANCHOR) {
      svgEl("path", { class: "explain-goal", d: diamondPath(goal.at, 22) }, g);
    }
    const w = place(search.waypoint, from, 14);
    if (w.off !== AT_ANCHOR) {
      svgEl("circle", { class: "explain-waypoint", cx: sx(w.at), cy: sy(w.at), r: 14 }, g);
    }
    return {
      drawnNodes,
      blockers: search.blockers.length,
      routeEnd: search.route[0].slice(),
    };
  }

  // One path for the rays that ran their full length, one for those a blocker stopped, one of
  // dots for the nodes. A node without a place has neither ray nor dot, only its marker at its
  // parent. Returns the number of nodes in the tree.
  function drawTree(g, tree, place, from) {
    const p = tree.points;
    const at = (q) => sx(q) + " " + sy(q);
    const placed = [];
    const free = [];
    const met = [];
    const nodes = [];
    for (let k = 0; k < tree.drawn; k++) {
      const parent = k > 0 ? placed[tree.parents[k]].at : from;
      const q = place([p[2 * k], p[2 * k + 1]], parent, 8);
      placed.push(q);
      if (q.off === AT_ANCHOR) continue;
      nodes.push("M" + at(q.at) + "h0");
      if (k > 0) (tree.met[k] >= 0 ? met : free).push("M" + at(parent) + "L" + at(q.at));
    }
    svgEl("path", { class: "explain-ray", d: free.join("") }, g);
    svgEl("path", { class: "explain-ray met", d: met.join("") }, g);
    svgEl("path", { class: "explain-node", d: nodes.join("") }, g);
    return tree.drawn;
  }

  function drawAllRoutes(arena, layer, explain, frame) {
    let drawn = 0;
    const g = svgEl("g", { class: "explain-all" }, layer);
    const { marks, place } = placer(arena.header.arenaRadius);
    explain.turns.forEach((turns, seat) => {
      const turn = turns.get(frame.tick);
      if (!turn) return;
      turn.heroes.forEach((hero, i) => {
        if (!hero.search) return;
        const h = frame.teams[seat].heroes[i];
        const from = h ? Arena.heroPlace(arena, h).at : Place.ORIGIN;
        drawRoute(g, "explain-route all seat" + seat, hero.search.route, place, from);
        const w = place(hero.search.waypoint, from, 12);
        if (w.off !== AT_ANCHOR) {
          const at = { cx: sx(w.at), cy: sy(w.at), r: 12 };
          svgEl("circle", { class: "explain-waypoint all seat" + seat, ...at }, g);
        }
        drawn++;
      });
    });
    Place.draw(marks, g);
    return drawn;
  }

  function label(g, className, at, text) {
    const t = svgEl("text", { class: "explain-label " + className, x: sx(at), y: sy(at) }, g);
    t.textContent = text;
  }

  function drawHeld(g, a, b) {
    setLine(svgEl("line", { class: "explain-held" }, g), a, b);
    label(g, "held", [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2 + 30], "held");
  }

  // From the edge of the hero's body to the edge of the rival's, with the step as its label.
  function drawRivalArrow(g, from, to, text) {
    const dx = to[0] - from[0];
    const dy = to[1] - from[1];
    const len = Math.hypot(dx, dy);
    const gap = Arena.HERO_RADIUS + 10;
    if (len <= 2 * gap) return;
    const ux = dx / len;
    const uy = dy / len;
    const start = [from[0] + ux * gap, from[1] + uy * gap];
    const tip = [to[0] - ux * gap, to[1] - uy * gap];
    const base = [tip[0] - ux * ARROW_HEAD, tip[1] - uy * ARROW_HEAD];
    const side = [-uy * ARROW_HEAD * 0.5, ux * ARROW_HEAD * 0.5];
    setLine(svgEl("line", { class: "explain-rival" }, g), start, base);
    const corner = (sign) => `${sx(base) + sign * side[0]} ${sy(base) - sign * side[1]}`;
    const d = `M ${sx(tip)} ${sy(tip)} L ${corner(1)} L ${corner(-1)} Z`;
    svgEl("path", { class: "explain-rival-head", d }, g);
    const mid = [(start[0] + tip[0]) / 2 - uy * 34, (start[1] + tip[1]) / 2 + ux * 34];
    label(g, "rival", mid, text);
  }

  return Object.freeze({ build, draw });
})();
