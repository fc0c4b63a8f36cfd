"use strict";
// The arena drawing: one SVG in world units. World y points up, screen y down, so every
// point is drawn at (x, -y). Static shapes are made once; the per-tick shapes are moved.

const SVG_NS = "http://www.w3.org/2000/svg";
const HERO_RADIUS = 40;      // drawn size of a hero's body: rivals touch at 50, teammates keep 100
const HERO_BLOCK_RADIUS = 100;
const VIEW_MARGIN = 80;

function svgEl(tag, attrs, parent) {
  const el = document.createElementNS(SVG_NS, tag);
  for (const [k, v] of Object.entries(attrs || {})) el.setAttribute(k, v);
  if (parent) parent.appendChild(el);
  return el;
}

function sx(p) { return p[0]; }
function sy(p) { return -p[1]; }

function buildArena(svg, header, handlers) {
  svg.replaceChildren();
  const R = header.arenaRadius;
  const layer = (name) => svgEl("g", { class: "layer-" + name }, svg);
  const ground = layer("ground");
  const fixed = layer("fixed");
  const arena = {
    svg, header, handlers,
    trails: layer("trails"),
    links: layer("links"),
    extras: layer("extras"),
    explain: layer("explain"),
    targets: layer("targets"),
    heroLayer: layer("heroes"),
    marks: layer("marks"),
    heroes: [[], []],
    extraShapes: [],
    view: null,
    fitView: [-R - VIEW_MARGIN, -R - VIEW_MARGIN, 2 * (R + VIEW_MARGIN), 2 * (R + VIEW_MARGIN)],
  };

  svgEl("circle", { id: "arena-disk", cx: 0, cy: 0, r: R }, ground);
  for (let r = 300; r < R; r += 300) svgEl("circle", { class: "ring", cx: 0, cy: 0, r }, ground);
  svgEl("line", { class: "axis", x1: -R, y1: 0, x2: R, y2: 0 }, ground);
  svgEl("line", { class: "axis", x1: 0, y1: -R, x2: 0, y2: R }, ground);

  header.homes.forEach((p, seat) => {
    const g = svgEl("g", { class: "home seat" + seat, "data-seat": seat, "data-x": p[0], "data-y": p[1] }, fixed);
    svgEl("circle", { cx: sx(p), cy: sy(p), r: header.homeRadius }, g);
    const label = svgEl("text", { x: sx(p), y: sy(p) + header.homeRadius + 60, class: "home-label" }, g);
    label.textContent = "HOME";
  });
  header.obstacles.forEach((p) => {
    svgEl("circle", { class: "obstacle", cx: sx(p), cy: sy(p), r: header.obstacleRadius, "data-x": p[0], "data-y": p[1] }, fixed);
  });
  const origin = svgEl("g", { class: "origin" }, fixed);
  svgEl("circle", { cx: 0, cy: 0, r: 22 }, origin);
  svgEl("path", { d: "M -40 0 H 40 M 0 -40 V 40" }, origin);
  arena.centreToken = svgEl("path", { class: "centre-token", d: diamondPath([0, 0], 34) }, fixed);

  for (let seat = 0; seat < 2; seat++) {
    for (let i = 0; i < 3; i++) arena.heroes[seat].push(makeHero(arena, seat, i));
  }
  setView(arena, arena.fitView.slice());
  attachZoomAndPan(arena);
  return arena;
}

function makeHero(arena, seat, index) {
  const g = svgEl("g", { class: "hero seat" + seat, "data-seat": seat, "data-hero": index }, arena.heroLayer);
  const shape = {
    g,
    reach: svgEl("circle", { class: "reach", r: HERO_BLOCK_RADIUS }, g),
    body: svgEl("circle", { class: "body", r: HERO_RADIUS }, g),
    heading: svgEl("path", { class: "heading" }, g),
    token: svgEl("circle", { class: "token", r: 18, cx: 30, cy: -32 }, g),
    label: svgEl("text", { class: "hero-label", y: 4 }, g),
    trail: svgEl("polyline", { class: "trail seat" + seat }, arena.trails),
    link: svgEl("line", { class: "link seat" + seat }, arena.links),
    linkReach: svgEl("circle", { class: "linked-reach seat" + seat, r: HERO_BLOCK_RADIUS }, arena.links),
    linkMark: svgEl("path", { class: "linked seat" + seat }, arena.links),
    target: svgEl("line", { class: "target" }, arena.targets),
    targetMark: svgEl("path", { class: "target-mark" }, arena.targets),
    targetCode: svgEl("text", { class: "target-code" }, arena.targets),
  };
  shape.label.textContent = String(index);
  g.addEventListener("pointerenter", (ev) => arena.handlers.hover(seat, index, ev));
  g.addEventListener("pointermove", (ev) => arena.handlers.hover(seat, index, ev));
  g.addEventListener("pointerleave", () => arena.handlers.hover(-1, -1, null));
  g.addEventListener("click", (ev) => {
    if (arena.dragged) return;
    ev.stopPropagation();
    arena.handlers.select(seat, index);
  });
  return shape;
}

function orderClass(order) {
  return Number.isInteger(order) && ORDER_CODES[order] ? "order-" + order : "order-other";
}

// Moves every per-tick shape to the given tick; `trailTicks` of 0 hides the trails.
function drawArena(arena, ticks, index, options) {
  const frame = ticks[index];
  syncExtras(arena, frame.extraPoints);
  arena.centreToken.style.display = frame.token ? "" : "none";

  frame.teams.forEach((team, seat) => {
    arena.heroes[seat].forEach((shape, i) => {
      const h = team.heroes[i];
      shape.g.style.display = h ? "" : "none";
      for (const el of [shape.trail, shape.link, shape.linkReach, shape.linkMark, shape.target, shape.targetMark, shape.targetCode]) {
        el.style.display = h ? "" : "none";
      }
      if (!h) return;
      const [x, y] = [sx(h.pos), sy(h.pos)];
      shape.g.setAttribute("transform", "translate(" + x + " " + y + ")");
      shape.g.dataset.x = h.pos[0];
      shape.g.dataset.y = h.pos[1];
      shape.g.dataset.order = h.order;
      shape.g.classList.toggle("homebound", h.homebound);
      shape.g.classList.toggle("recovering", h.status === 0);
      shape.g.classList.toggle("ready", Boolean(h.ready));
      shape.g.classList.toggle("selected", options.selected[0] === seat && options.selected[1] === i);

      const len = Math.hypot(h.heading[0], h.heading[1]);
      if (len > 0) {
        const ux = h.heading[0] / len;
        const uy = -h.heading[1] / len;
        const tip = HERO_RADIUS + 36;
        const px = -uy * 18;
        const py = ux * 18;
        shape.heading.setAttribute("d",
          "M " + (ux * (HERO_RADIUS - 6) + px) + " " + (uy * (HERO_RADIUS - 6) + py) +
          " L " + ux * tip + " " + uy * tip +
          " L " + (ux * (HERO_RADIUS - 6) - px) + " " + (uy * (HERO_RADIUS - 6) - py) + " Z");
      } else {
        shape.heading.setAttribute("d", "");
      }

      if (h.target) {
        setLine(shape.target, h.pos, h.target);
        shape.target.setAttribute("class", "target " + orderClass(h.order));
        shape.targetMark.setAttribute("d", crossPath(h.target, 18));
        shape.targetMark.setAttribute("class", "target-mark " + orderClass(h.order));
        shape.targetCode.setAttribute("x", sx(h.target) + 26);
        shape.targetCode.setAttribute("y", sy(h.target) - 22);
        shape.targetCode.setAttribute("class", "target-code " + orderClass(h.order));
        shape.targetCode.textContent = describe(h.order);
      }
      for (const el of [shape.target, shape.targetMark, shape.targetCode]) el.style.display = h.target ? "" : "none";

      if (h.linked) {
        setLine(shape.link, h.pos, h.linked);
        shape.linkMark.setAttribute("d", diamondPath(h.linked, 24));
        shape.linkReach.setAttribute("cx", sx(h.linked));
        shape.linkReach.setAttribute("cy", sy(h.linked));
      }
      for (const el of [shape.link, shape.linkReach, shape.linkMark]) el.style.display = h.linked ? "" : "none";

      const points = [];
      for (let k = Math.max(0, index - options.trailTicks); options.trailTicks > 0 && k <= index; k++) {
        const past = ticks[k].teams[seat].heroes[i];
        if (past) points.push(sx(past.pos) + "," + sy(past.pos));
      }
      shape.trail.setAttribute("points", points.join(" "));
    });
  });
  drawEventMarks(arena, frame);
}

function syncExtras(arena, points) {
  while (arena.extraShapes.length < points.length) {
    const c = svgEl("circle", { class: "extra", r: arena.header.obstacleRadius }, arena.extras);
    arena.extraShapes.push(c);
  }
  while (arena.extraShapes.length > points.length) arena.extraShapes.pop().remove();
  points.forEach((p, k) => {
    const c = arena.extraShapes[k];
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
    const kind = EVENT_KINDS[e.kind] ? e.kind : "other";
    const g = svgEl("g", { class: "mark kind-" + kind }, arena.marks);
    const key = e.seat + ":" + e.hero;
    if (!ringed.has(key)) {
      ringed.add(key);
      svgEl("circle", { cx: sx(h.pos), cy: sy(h.pos), r: HERO_RADIUS + 18, class: "mark-ring" }, g);
    }
    const x = sx(h.pos);
    let y = sy(h.pos) - HERO_RADIUS - 34;
    const halfWidth = e.kind.length * 13 + 10;
    while (placed.some((p) => Math.abs(p.y - y) < 50 && Math.abs(p.x - x) < p.halfWidth + halfWidth)) y -= 50;
    placed.push({ x, y, halfWidth });
    const t = svgEl("text", { x, y }, g);
    t.textContent = e.kind;
  }
}

function setLine(el, a, b) {
  el.setAttribute("x1", sx(a));
  el.setAttribute("y1", sy(a));
  el.setAttribute("x2", sx(b));
  el.setAttribute("y2", sy(b));
}

function crossPath(p, r) {
  const x = sx(p), y = sy(p);
  return "M " + (x - r) + " " + (y - r) + " L " + (x + r) + " " + (y + r) +
    " M " + (x - r) + " " + (y + r) + " L " + (x + r) + " " + (y - r);
}

function diamondPath(p, r) {
  const x = sx(p), y = sy(p);
  return "M " + x + " " + (y - r) + " L " + (x + r) + " " + y + " L " + x + " " + (y + r) +
    " L " + (x - r) + " " + y + " Z";
}

// ---- zoom and pan: the view box is the camera.

function setView(arena, view) {
  arena.view = view;
  arena.svg.setAttribute("viewBox", view.join(" "));
}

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
  svg.addEventListener("wheel", (ev) => {
    ev.preventDefault();
    zoomAt(arena, Math.exp(ev.deltaY * 0.0015), ev.clientX, ev.clientY);
  }, { passive: false });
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
    setView(arena, [drag.view[0] - dx / scale, drag.view[1] - dy / scale, drag.view[2], drag.view[3]]);
  });
  const end = () => {
    drag = null;
    svg.classList.remove("panning");
    // The click that ends a drag must not select or deselect; it fires right after this.
    setTimeout(() => { arena.dragged = false; }, 0);
  };
  svg.addEventListener("pointerup", end);
  svg.addEventListener("pointercancel", end);
  svg.addEventListener("dblclick", () => setView(arena, arena.fitView.slice()));
  svg.addEventListener("click", () => { if (!arena.dragged) arena.handlers.select(-1, -1); });
}
