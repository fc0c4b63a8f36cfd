// The explanation drawn over the arena for the selected hero at the shown tick: the tree of
// its route search (thin, under the heroes), the route from the goal to the waypoint, the
// circles the rays met, a deadlock hold and an arrow to the rival its tactic chose; with the
// routes toggle, the route of every explained hero. Shapes are made only for what is shown,
// and made again only when the tick, the selection or the toggle changes.
/* global Rules, Dom, Shapes, Arena, Explain */
/* exported Overlay */
const Overlay = (() => {
  "use strict";
  const { svgEl } = Dom;
  const { sx, sy, setLine, polylinePoints, diamondPath } = Shapes;

  const ARROW_HEAD = 34;

  // Afterwards `overlay.shown` tells what was drawn for the selected hero (null when nothing),
  // `overlay.routesShown` how many routes the toggle drew.
  function build(arena) {
    return { layer: arena.explain, key: null, shown: null, routesShown: 0 };
  }

  // `options`: {selected: [seat, hero], allRoutes}.
  function draw(overlay, explain, frame, options) {
    const [seat, i] = options.selected;
    const key = [frame.tick, seat, i, options.allRoutes].join(" ");
    if (key === overlay.key) return;
    overlay.key = key;
    overlay.layer.replaceChildren();
    overlay.shown = null;
    overlay.routesShown = options.allRoutes ? drawAllRoutes(overlay.layer, explain, frame) : 0;
    if (seat < 0) return;
    const hero = Explain.heroAt(explain, seat, frame.tick, i);
    const team = frame.teams[seat];
    const h = team ? team.heroes[i] : null;
    if (!hero || !h) return;

    const g = svgEl("g", { class: "explain-hero seat" + seat }, overlay.layer);
    const search = hero.search;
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
      ...(search ? drawSearch(g, search) : { drawnNodes: 0, blockers: 0, routeEnd: null }),
    };
    const mate = hero.heldWith >= 0 ? team.heroes[hero.heldWith] : null;
    if (mate) drawHeld(g, h.pos, mate.pos);
    const rivalTeam = frame.teams[1 - seat];
    const rival = hero.rival >= 0 && rivalTeam ? rivalTeam.heroes[hero.rival] : null;
    if (rival) drawRivalArrow(g, h.pos, rival.pos, Explain.stepLabel(hero));
  }

  // The blockers, the tree and the route; returns what was drawn.
  function drawSearch(g, search) {
    for (const b of search.blockers) {
      svgEl("circle", { class: "explain-blocker", cx: sx(b), cy: sy(b), r: Rules.BLOCK_RADIUS }, g);
    }
    const drawnNodes = search.tree ? drawTree(g, search.tree) : 0;
    const route = search.route.slice().reverse();
    svgEl("polyline", { class: "explain-route", points: polylinePoints(route) }, g);
    svgEl("path", { class: "explain-goal", d: diamondPath(route[0], 22) }, g);
    const w = search.waypoint;
    svgEl("circle", { class: "explain-waypoint", cx: sx(w), cy: sy(w), r: 14 }, g);
    return {
      drawnNodes,
      blockers: search.blockers.length,
      routeEnd: route[route.length - 1].slice(),
    };
  }

  // One path for the rays that ran their full length, one for those a blocker stopped, one of
  // dots for the nodes. Returns the number of nodes drawn.
  function drawTree(g, tree) {
    const p = tree.points;
    const at = (k) => p[2 * k] + " " + -p[2 * k + 1];
    const free = [];
    const met = [];
    const nodes = [];
    for (let k = 0; k < tree.drawn; k++) {
      nodes.push("M" + at(k) + "h0");
      if (k > 0) (tree.met[k] >= 0 ? met : free).push("M" + at(tree.parents[k]) + "L" + at(k));
    }
    svgEl("path", { class: "explain-ray", d: free.join("") }, g);
    svgEl("path", { class: "explain-ray met", d: met.join("") }, g);
    svgEl("path", { class: "explain-node", d: nodes.join("") }, g);
    return tree.drawn;
  }

  function drawAllRoutes(layer, explain, frame) {
    let drawn = 0;
    const g = svgEl("g", { class: "explain-all" }, layer);
    explain.turns.forEach((turns, seat) => {
      const turn = turns.get(frame.tick);
      if (!turn) return;
      for (const hero of turn.heroes) {
        if (!hero.search) continue;
        const points = polylinePoints(hero.search.route.slice().reverse());
        svgEl("polyline", { class: "explain-route all seat" + seat, points }, g);
        const w = hero.search.waypoint;
        const at = { cx: sx(w), cy: sy(w), r: 12 };
        svgEl("circle", { class: "explain-waypoint all seat" + seat, ...at }, g);
        drawn++;
      }
    });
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
