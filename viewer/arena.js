// The arena drawing: one SVG in world units (see Shapes for the flip of y). Static shapes are
// made once; the per-tick shapes are moved. The view box is the camera: zoom and pan change
// only it.
/* global Rules, Dom, Shapes, Format, Codes */
/* exported Arena */
const Arena = (() => {
  "use strict";
  const { svgEl } = Dom;
  const { sx, sy, setLine, crossPath, diamondPath } = Shapes;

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

  function drawFixed(arena, fixed, header) {
    header.homes.forEach((p, seat) => {
      const at = { "data-seat": seat, "data-x": p[0], "data-y": p[1] };
      const g = svgEl("g", { class: "home seat" + seat, ...at }, fixed);
      svgEl("circle", { cx: sx(p), cy: sy(p), r: header.homeRadius }, g);
      const labelY = sy(p) + header.homeRadius + 60;
      svgEl("text", { x: sx(p), y: labelY, class: "home-label" }, g).textContent = "HOME";
    });
    for (const p of header.obstacles) {
      const at = { cx: sx(p), cy: sy(p), "data-x": p[0], "data-y": p[1] };
      svgEl("circle", { class: "obstacle", r: header.obstacleRadius, ...at }, fixed);
    }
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
    const shape = {
      g,
      reach: svgEl("circle", { class: "reach", ...reach }, g),
      body: svgEl("circle", { class: "body", r: HERO_RADIUS }, g),
      heading: svgEl("path", { class: "heading" }, g),
      token: svgEl("circle", { class: "token", r: 18, cx: 30, cy: -32 }, g),
      label: svgEl("text", { class: "hero-label", y: 4 }, g),
      trail: svgEl("polyline", { class: "trail seat" + seat }, arena.trails),
      link: svgEl("line", { class: "link seat" + seat }, arena.links),
      linkReach: svgEl("circle", { class: "linked-reach seat" + seat, ...reach }, arena.links),
      linkMark: svgEl("path", { class: "linked seat" + seat }, arena.links),
      target: svgEl("line", { class: "target" }, arena.targets),
      targetMark: svgEl("path", { class: "target-mark" }, arena.targets),
      targetCode: svgEl("text", { class: "target-code" }, arena.targets),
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

  // Moves every per-tick shape to the given tick. `options`: {selected: [seat, hero],
  // trailTicks}; `trailTicks` of 0 hides the trails.
  function draw(arena, ticks, index, options) {
    const frame = ticks[index];
    syncExtras(arena, frame.extraPoints);
    show([arena.centreToken], frame.token);
    frame.teams.forEach((team, seat) => {
      arena.heroes[seat].forEach((shape, i) => {
        const h = team.heroes[i];
        show([shape.g, shape.trail], h);
        if (!h) {
          show([shape.target, shape.targetMark, shape.targetCode], false);
          show([shape.link, shape.linkReach, shape.linkMark], false);
          return;
        }
        const selected = options.selected[0] === seat && options.selected[1] === i;
        placeHero(shape, h, selected);
        drawTarget(shape, h);
        drawLink(shape, h);
        const trail = [];
        for (let k = Math.max(0, index - options.trailTicks); k <= index; k++) {
          const past = ticks[k].teams[seat].heroes[i];
          if (past) trail.push(past.pos);
        }
        const points = options.trailTicks > 0 ? Shapes.polylinePoints(trail) : "";
        shape.trail.setAttribute("points", points);
      });
    });
    drawEventMarks(arena, frame);
  }

  function placeHero(shape, h, selected) {
    const g = shape.g;
    g.setAttribute("transform", "translate(" + sx(h.pos) + " " + sy(h.pos) + ")");
    g.dataset.x = h.pos[0];
    g.dataset.y = h.pos[1];
    g.dataset.order = h.order;
    g.classList.toggle("homebound", h.homebound);
    g.classList.toggle("recovering", h.status === 0);
    g.classList.toggle("ready", Boolean(h.ready));
    g.classList.toggle("selected", selected);
    shape.heading.setAttribute("d", headingPath(h.heading));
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

  function drawTarget(shape, h) {
    show([shape.target, shape.targetMark, shape.targetCode], h.target);
    if (!h.target) return;
    const order = Codes.orderClass(h.order);
    setLine(shape.target, h.pos, h.target);
    shape.target.setAttribute("class", "target " + order);
    shape.targetMark.setAttribute("d", crossPath(h.target, 18));
    shape.targetMark.setAttribute("class", "target-mark " + order);
    shape.targetCode.setAttribute("x", sx(h.target) + 26);
    shape.targetCode.setAttribute("y", sy(h.target) - 22);
    shape.targetCode.setAttribute("class", "target-code " + order);
    shape.targetCode.textContent = Format.describe(h.order);
  }

  function drawLink(shape, h) {
    show([shape.link, shape.linkReach, shape.linkMark], h.linked);
    if (!h.linked) return;
    setLine(shape.link, h.pos, h.linked);
    shape.linkMark.setAttribute("d", diamondPath(h.linked, 24));
    shape.linkReach.setAttribute("cx", sx(h.linked));
    shape.linkReach.setAttribute("cy", sy(h.linked));
  }

  function syncExtras(arena, points) {
    const shapes = arena.extraShapes;
    while (shapes.length < points.length) {
      shapes.push(svgEl("circle", { class: "extra", r: Rules.EXTRA_RADIUS }, arena.extras));
    }
    while (shapes.length > points.length) shapes.pop().remove();
    points.forEach((p, k) => {
      const c = shapes[k];
      c.setAttribute("cx", sx(p));
      c.setAttribute("cy", sy(p));
      c.dataset.x = p[0];
      c.dataset.y = p[1];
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
      const g = svgEl("g", { class: "mark " + Codes.eventClass(e.kind) }, arena.marks);
      const key = e.seat + ":" + e.hero;
      if (!ringed.has(key)) {
        ringed.add(key);
        const ring = { cx: sx(h.pos), cy: sy(h.pos), r: HERO_RADIUS + 18, class: "mark-ring" };
        svgEl("circle", ring, g);
      }
      const x = sx(h.pos);
      let y = sy(h.pos) - HERO_RADIUS - 34;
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

  return Object.freeze({ HERO_RADIUS, build, draw, fit, zoomAt, zoomLevel });
})();
