// The arena drawing: one SVG in world units (see Shapes for the flip of y). Static shapes are
// made once; the per-tick shapes are moved. The view box is the camera: zoom and pan change
// only it.
/* global Rules, Dom, Shapes, Format, Codes, Place */
/* exported Arena */
const Arena = (() => {
  "use strict";
  const { svgEl } = Dom;
  const { sx, sy, setLine, crossPath, diamondPath } = Shapes;
  const { AT_POINT, AT_ANCHOR } = Place;

  const HERO_RADIUS = 40; // drawn size of a hero's body: rivals touch at 50, teammates keep 100
  const VIEW_MARGIN = 80;
  const RING_SPACING = 300;
  const MARK_SPACING = 50; // between stacked event labels

  // `handlers`: {hover(seat, hero, pointerEvent), select(seat, hero)}; seat -1 means none.
  function build(svg, header, handlers) {
    svg.replaceChildren();
    const layer = (name) => svgEl("g", { class: "layer-" + name }, svg);
    const ground = layer("ground");
    const fixed = layer("fixed");
    const edge = header.arenaRadius + VIEW_MARGIN;
    const arena = {
      svg,
      header,
      handlers,
      trails: layer("trails"),
      links: layer("links"),
      extras: layer("extras"),
      explain: layer("explain"),
      targets: layer("targets"),
      heroLayer: layer("heroes"),
      offs: layer("offs"),
      marks: layer("marks"),
      heroes: [[], []],
      extraShapes: [],
      centreToken: null,
      view: null,
      dragged: false,
      fitView: [-edge, -edge, 2 * edge, 2 * edge],
    };
    drawGround(ground, header.arenaRadius);
    drawFixed(arena, fixed, header);
    for (let seat = 0; seat < 2; seat++) {
      for (let i = 0; i < Rules.HEROES_PER_TEAM; i++) {
        arena.heroes[seat].push(makeHero(arena, seat, i));
      }
    }
    fit(arena);
    attachZoomAndPan(arena);
    return arena;
  }

  function drawGround(ground, r) {
    svgEl("circle", { id: "arena-disk", cx: 0, cy: 0, r }, ground);
    for (let ring = RING_SPACING; ring < r; ring += RING_SPACING) {
      svgEl("circle", { class: "ring", cx: 0, cy: 0, r: ring }, ground);
    }
    svgEl("line", { class: "axis", x1: -r, y1: 0, x2: r, y2: 0 }, ground);
    svgEl("line", { class: "axis", x1: 0, y1: -r, x2: 0, y2: r }, ground);
  }

  // A home or an obstacle away from the arena is drawn on its edge, with its marker.
  function drawFixed(arena, fixed, header) {
    const place = (p) => Place.place(p, header.arenaRadius);
    const offMarks = Place.marks();
    header.homes.forEach((p, seat) => {
      const at = { "data-seat": seat, "data-x": p[0], "data-y": p[1] };
      const g = svgEl("g", { class: "home seat" + seat, ...at }, fixed);
      const home = place(p);
      const q = home.at;
      svgEl("circle", { cx: sx(q), cy: sy(q), r: header.homeRadius }, g);
      const labelY = sy(q) + header.homeRadius + 60;
      svgEl("text", { x: sx(q), y: labelY, class: "home-label" }, g).textContent = "HOME";
      Place.note(offMarks, home, header.homeRadius);
    });
    for (const p of header.obstacles) {
      const obstacle = place(p);
      const q = obstacle.at;
      const at = { cx: sx(q), cy: sy(q), "data-x": p[0], "data-y": p[1] };
      svgEl("circle", { class: "obstacle", r: header.obstacleRadius, ...at }, fixed);
      Place.note(offMarks, obstacle, header.obstacleRadius);
    }
    Place.draw(offMarks, fixed);
    const origin = svgEl("g", { class: "origin" }, fixed);
    svgEl("circle", { cx: 0, cy: 0, r: 22 }, origin);
    svgEl("path", { d: "M -40 0 H 40 M 0 -40 V 40" }, origin);
    const token = { class: "centre-token", d: diamondPath([0, 0], 34) };
    arena.centreToken = svgEl("path", token, fixed);
  }

  function makeHero(arena, seat, index) {
    const at = { class: "hero seat" + seat, "data-seat": seat, "data-hero": index };
    const g = svgEl("g", at, arena.heroLayer);
    const reach = { r: Rules.BLOCK_RADIUS };
    // The hero's shapes outside its group name it too, so that a tool can tell whose they are.
    const its = (layer, tag, className, attrs) =>
      svgEl(tag, { class: className, "data-seat": seat, "data-hero": index, ...attrs }, layer);
    const shape = {
      seat,
      g,
      reach: svgEl("circle", { class: "reach", ...reach }, g),
      body: svgEl("circle", { class: "body", r: HERO_RADIUS }, g),
      heading: svgEl("path", { class: "heading" }, g),
      token: svgEl("circle", { class: "token", r: 18, cx: 30, cy: -32 }, g),
      label: svgEl("text", { class: "hero-label", y: 4 }, g),
      off: its(arena.offs, "path", "off-hero"),
      trail: its(arena.trails, "polyline", "trail seat" + seat),
      link: its(arena.links, "line", "link seat" + seat),
      linkReach: its(arena.links, "circle", "linked-reach seat" + seat, reach),
      linkMark: its(arena.links, "path", "linked seat" + seat),
      target: its(arena.targets, "line", "target"),
      targetMark: its(arena.targets, "path", "target-mark"),
      targetCode: its(arena.targets, "text", "target-code"),
    };
    shape.label.textContent = String(index);
    const hover = (ev) => arena.handlers.hover(seat, index, ev);
    g.addEventListener("pointerenter", hover);
    g.addEventListener("pointermove", hover);
    g.addEventListener("pointerleave", () => arena.handlers.hover(-1, -1, null));
    g.addEventListener("click", (ev) => {
      if (arena.dragged) return;
      ev.stopPropagation();
      arena.handlers.select(seat, index);
    });
    return shape;
  }

  function show(shapes, on) {
    for (const s of shapes) s.style.display = on ? "" : "none";
  }

  // Where a hero is drawn (see Place): one whose position has no place stands at the centre.
  function heroPlace(arena, h) {
    return Place.place(h.pos, arena.header.arenaRadius, Place.ORIGIN);
  }

  // Moves every per-tick shape to the given tick. `options`: {selected: [seat, hero],
  // trailTicks}; `trailTicks` of 0 hides the trails.
  function draw(arena, ticks, index, options) {
    const frame = ticks[index];
    syncExtras(arena, frame.extraPoints);
    show([arena.centreToken], frame.token);
    frame.teams.forEach((team, seat) => {
      arena.heroes[seat].forEach((shape, i) => {
        const h = team.heroes[i];
        show([shape.g, shape.trail, shape.off], h);
        if (!h) {
          show([shape.target, shape.targetMark, shape.targetCode], false);
          show([shape.link, shape.linkReach, shape.linkMark], false);
          return;
        }
        const selected = options.selected[0] === seat && options.selected[1] === i;
        const at = heroPlace(arena, h);
        placeHero(shape, h, at, selected);
        drawTarget(arena, shape, h, at.at);
        drawLink(arena, shape, h, at.at);
        // A past position without a place leaves a gap in the trail rather than a leap.
        const trail = [];
        for (let k = Math.max(0, index - options.trailTicks); k <= index; k++) {
          const past = ticks[k].teams[seat].heroes[i];
          const placed = past ? heroPlace(arena, past) : null;
          if (placed && placed.off !== AT_ANCHOR) trail.push(placed.at);
        }
        const points = options.trailTicks > 0 ? Shapes.polylinePoints(trail) : "";
        shape.trail.setAttribute("points", points);
      });
    });
    drawEventMarks(arena, frame);
  }

  // A path that is an outward arrow or a ring around `size` (see Place) for a point not drawn
  // where it is, or `inPlace` otherwise; `className` is the path's class either way.
  function markPoint(path, className, placed, size, inPlace) {
    const off = placed.off !== AT_POINT;
    path.setAttribute("d", off ? Place.markPath(placed, size) : inPlace);
    path.setAttribute("class", className + (off ? " off-mark " + Place.markClass(placed) : ""));
  }

  function placeHero(shape, h, placed, selected) {
    const g = shape.g;
    const p = placed.at;
    g.setAttribute("transform", "translate(" + sx(p) + " " + sy(p) + ")");
    g.dataset.x = h.pos[0];
    g.dataset.y = h.pos[1];
    g.dataset.order = h.order;
    g.classList.toggle("homebound", h.homebound);
    g.classList.toggle("recovering", h.status === 0);
    g.classList.toggle("ready", Boolean(h.ready));
    g.classList.toggle("selected", selected);
    shape.heading.setAttribute("d", headingPath(h.heading));
    markPoint(shape.off, "off-hero", placed, HERO_RADIUS + 4, "");
  }

  // An arrowhead on the body's edge pointing along the last move; none before the first.
  function headingPath(heading) {
    const len = Math.hypot(heading[0], heading[1]);
    if (len === 0) return "";
    const ux = heading[0] / len;
    const uy = -heading[1] / len;
    const tip = HERO_RADIUS + 36;
    const base = HERO_RADIUS - 6;
    const px = -uy * 18;
    const py = ux * 18;
    const side = (sign) => `${ux * base + sign * px} ${uy * base + sign * py}`;
    return `M ${side(1)} L ${ux * tip} ${uy * tip} L ${side(-1)} Z`;
  }

  // The line from the hero (drawn at `from`) to its target, and the target's cross. A target
  // without a place gets no line: its ring is drawn around the hero.
  function drawTarget(arena, shape, h, from) {
    show([shape.target, shape.targetMark, shape.targetCode], h.target);
    if (!h.target) return;
    const placed = Place.place(h.target, arena.header.arenaRadius, from);
    const to = placed.at;
    const order = Codes.orderClass(h.order);
    show([shape.target], placed.off !== AT_ANCHOR);
    setLine(shape.target, from, to);
    shape.target.setAttribute("class", "target " + order);
    markPoint(
      shape.targetMark,
      "target-mark " + order,
      placed,
      HERO_RADIUS + 20,
      crossPath(to, 18),
    );
    shape.targetCode.setAttribute("x", sx(to) + 26);
    shape.targetCode.setAttribute("y", sy(to) - 22);
    shape.targetCode.setAttribute("class", "target-code " + order);
    shape.targetCode.textContent = Format.describe(h.order);
  }

  // The same for the linked point; its reach is drawn only where it really is.
  function drawLink(arena, shape, h, from) {
    show([shape.link, shape.linkReach, shape.linkMark], h.linked);
    if (!h.linked) return;
    const placed = Place.place(h.linked, arena.header.arenaRadius, from);
    const to = placed.at;
    show([shape.link], placed.off !== AT_ANCHOR);
    show([shape.linkReach], placed.off === AT_POINT);
    setLine(shape.link, from, to);
    const className = "linked seat" + shape.seat;
    markPoint(shape.linkMark, className, placed, HERO_RADIUS + 40, diamondPath(to, 24));
    shape.linkReach.setAttribute("cx", sx(to));
    shape.linkReach.setAttribute("cy", sy(to));
  }

  // One circle per extra point, with the marker of one not drawn where it is.
  function syncExtras(arena, points) {
    const shapes = arena.extraShapes;
    while (shapes.length < points.length) {
      shapes.push({
        circle: svgEl("circle", { class: "extra", r: Rules.EXTRA_RADIUS }, arena.extras),
        mark: svgEl("path", { class: "off-mark" }, arena.extras),
      });
    }
    while (shapes.length > points.length) {
      const gone = shapes.pop();
      gone.circle.remove();
      gone.mark.remove();
    }
    points.forEach((p, k) => {
      const { circle, mark } = shapes[k];
      const placed = Place.place(p, arena.header.arenaRadius, Place.ORIGIN);
      circle.setAttribute("cx", sx(placed.at));
      circle.setAttribute("cy", sy(placed.at));
      circle.dataset.x = p[0];
      circle.dataset.y = p[1];
      markPoint(mark, "off-extra", placed, Rules.EXTRA_RADIUS, "");
    });
  }

  // A short label over each hero that an event of this tick concerns. Labels of heroes that
  // stand close together are stacked upwards instead of printed over each other.
  function drawEventMarks(arena, frame) {
    arena.marks.replaceChildren();
    const placed = [];
    const ringed = new Set();
    for (const e of frame.events) {
      const team = frame.teams[e.seat];
      const h = team && Number.isInteger(e.hero) ? team.heroes[e.hero] : null;
      if (!h) continue;
      const at = heroPlace(arena, h).at;
      const g = svgEl("g", { class: "mark " + Codes.eventClass(e.kind) }, arena.marks);
      const key = e.seat + ":" + e.hero;
      if (!ringed.has(key)) {
        ringed.add(key);
        const ring = { cx: sx(at), cy: sy(at), r: HERO_RADIUS + 18, class: "mark-ring" };
        svgEl("circle", ring, g);
      }
      const x = sx(at);
      let y = sy(at) - HERO_RADIUS - 34;
      const halfWidth = e.kind.length * 13 + 10;
      const overlaps = (p) =>
        Math.abs(p.y - y) < MARK_SPACING && Math.abs(p.x - x) < p.halfWidth + halfWidth;
      while (placed.some(overlaps)) y -= MARK_SPACING;
      placed.push({ x, y, halfWidth });
      svgEl("text", { x, y }, g).textContent = e.kind;
    }
  }

  // ---- zoom and pan

  function setView(arena, view) {
    arena.view = view;
    arena.svg.setAttribute("viewBox", view.join(" "));
  }

  // The whole arena in view.
  function fit(arena) {
    setView(arena, arena.fitView.slice());
  }

  // Zooms by `factor` (below 1 zooms in) around a point on screen, or the view's centre.
  function zoomAt(arena, factor, clientX, clientY) {
    const [x, y, w, h] = arena.view;
    const fitW = arena.fitView[2];
    const nextW = Math.min(Math.max(w * factor, fitW * 0.08), fitW * 1.5);
    const f = nextW / w;
    let px = x + w / 2;
    let py = y + h / 2;
    if (clientX !== undefined) {
      const m = arena.svg.getScreenCTM();
      if (m) {
        const pt = new DOMPoint(clientX, clientY).matrixTransform(m.inverse());
        px = pt.x;
        py = pt.y;
      }
    }
    setView(arena, [px - (px - x) * f, py - (py - y) * f, w * f, h * f]);
  }

  function zoomLevel(arena) {
    return arena.fitView[2] / arena.view[2];
  }

  function attachZoomAndPan(arena) {
    const svg = arena.svg;
    let drag = null;
    svg.addEventListener(
      "wheel",
      (ev) => {
        ev.preventDefault();
        zoomAt(arena, Math.exp(ev.deltaY * 0.0015), ev.clientX, ev.clientY);
      },
      { passive: false },
    );
    svg.addEventListener("pointerdown", (ev) => {
      if (ev.button !== 0) return;
      drag = { x: ev.clientX, y: ev.clientY, view: arena.view.slice(), id: ev.pointerId };
      arena.dragged = false;
    });
    svg.addEventListener("pointermove", (ev) => {
      if (!drag || ev.pointerId !== drag.id) return;
      const dx = ev.clientX - drag.x;
      const dy = ev.clientY - drag.y;
      if (!arena.dragged && Math.hypot(dx, dy) < 4) return;
      if (!arena.dragged) {
        arena.dragged = true;
        svg.setPointerCapture(ev.pointerId);
        svg.classList.add("panning");
      }
      const scale = svg.getScreenCTM().a;
      const [x, y, w, h] = drag.view;
      setView(arena, [x - dx / scale, y - dy / scale, w, h]);
    });
    const end = () => {
      drag = null;
      svg.classList.remove("panning");
      // The click that ends a drag must not select or deselect; it fires right after this.
      setTimeout(() => {
        arena.dragged = false;
      }, 0);
    };
    svg.addEventListener("pointerup", end);
    svg.addEventListener("pointercancel", end);
    svg.addEventListener("dblclick", () => fit(arena));
    svg.addEventListener("click", () => {
      if (!arena.dragged) arena.handlers.select(-1, -1);
    });
  }

  return Object.freeze({ HERO_RADIUS, build, heroPlace, draw, fit, zoomAt, zoomLevel });
})();
