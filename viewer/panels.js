"use strict";
// The text around the arena: team names and score, the hero table, the selected hero's
// fields, the hover card and the event log. Replay text only ever goes in as textContent.

const ORDER_CODES = {
  0: { name: "run", text: "straight at its target, a rival" },
  1: { name: "travel", text: "towards a waypoint" },
  4: { name: "strike", text: "travels, strikes a rival in reach" },
  [-1]: { name: "none", text: "stands: no command yet, or its agent failed" },
};

const EVENT_KINDS = {
  pickup: "picked up a token",
  delivery: "delivered a token",
  tag: "tagged",
  strike: "struck",
  skill: "used its skill",
  hold: "was held by the deadlock breaker",
  miss: "missed the turn deadline",
  fault: "misbehaved",
  refused: "had a connection to its pipe refused: not its agent",
  differ: "sent a command that differs from the recomputed one",
};

function el(tag, className, text, parent) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined && text !== null) e.textContent = String(text);
  if (parent) parent.appendChild(e);
  return e;
}

function fmt(v) {
  return Number.isInteger(v) ? String(v) : Number(v).toFixed(1);
}

function fmtPoint(p) {
  return p ? "(" + fmt(p[0]) + ", " + fmt(p[1]) + ")" : "none";
}

function orderName(order) {
  const known = Number.isInteger(order) ? ORDER_CODES[order] : null;
  return known ? order + " " + known.name : "code " + describe(order);
}

function statusName(status) {
  if (status === 0) return "0 recovering";
  if (status === 1) return "1 active";
  return describe(status);
}

function heroName(header, seat, hero) {
  const team = header.teams[seat];
  const name = team && Number.isInteger(hero) ? team.heroNames[hero] : "";
  return "#" + hero + (name ? " " + name : "");
}

function renderTeams(header, result) {
  header.teams.forEach((team, seat) => {
    const box = document.getElementById("team" + seat);
    box.querySelector(".name").textContent = team.name;
    box.title = [team.agent, team.contact].filter(Boolean).join("\n");
    const note = box.querySelector(".outcome");
    const outcome = result && Array.isArray(result.teams) && result.teams[seat] ? result.teams[seat].outcome : null;
    note.textContent = !team.connected ? "not connected" : outcome && outcome !== "played" ? outcome : "";
    const detail = result && Array.isArray(result.teams) && result.teams[seat] ? result.teams[seat].detail : null;
    note.title = typeof detail === "string" ? detail : "";
    note.hidden = note.textContent === "";
  });
  document.title = header.teams[0].name + " vs " + header.teams[1].name + " \u2013 tamo replay";
  const meta = [];
  if (header.seed !== undefined) meta.push("seed " + describe(header.seed));
  if (header.turnMs !== undefined) meta.push(describe(header.turnMs) + " ms turns");
  if (header.hostVersion) meta.push(header.hostVersion);
  document.getElementById("meta").textContent = meta.join(" \u00b7 ");
}

const COUNT_NAMES = ["pickups", "deliveries", "tags", "strikes", "skills", "holds", "misses"];

// The result line's per-team counts, as the host summed them over the whole match; counts
// that later hosts add are listed after the known ones.
function renderResult(box, table, header, result) {
  const teams = result && Array.isArray(result.teams) ? result.teams : null;
  box.hidden = !teams;
  if (!teams) return;
  const team = (seat) => (teams[seat] && typeof teams[seat] === "object" ? teams[seat] : {});
  const counts = (seat) => (team(seat).counts && typeof team(seat).counts === "object" ? team(seat).counts : {});
  const names = COUNT_NAMES.slice();
  for (const seat of [0, 1]) {
    for (const k of Object.keys(counts(seat))) if (!names.includes(k)) names.push(k);
  }
  table.replaceChildren();
  const head = el("tr", "", null, el("thead", "", null, table));
  el("th", "", "", head);
  header.teams.forEach((t, seat) => el("th", "seat" + seat, t.name, head));
  const body = el("tbody", "", null, table);
  const row = (name, values) => {
    const tr = el("tr", "", null, body);
    el("td", "dim", name, tr);
    values.forEach((v) => el("td", "num", v, tr));
  };
  const text = (v) => (v === undefined ? "" : typeof v === "string" ? v : describe(v));
  if (Array.isArray(result.score)) row("score", result.score.map(text));
  for (const k of names) row(k, [0, 1].map((seat) => text(counts(seat)[k])));
  row("outcome", [0, 1].map((seat) => text(team(seat).outcome)));
  for (const k of ["detail", "fault_tick", "last_bytes"]) {
    if (teams.some((t) => t && t[k] !== undefined)) row(k.replace("_", " "), [0, 1].map((seat) => text(team(seat)[k])));
  }
}

function renderScore(frame, replay, index) {
  document.getElementById("score0").textContent = fmt(frame.score[0]);
  document.getElementById("score1").textContent = fmt(frame.score[1]);
  const last = index === replay.ticks.length - 1;
  const r = replay.result;
  let text = "";
  if (last && r) {
    text = r.winner === 0 || r.winner === 1 ? replay.header.teams[r.winner].name + " wins" : "draw";
  }
  document.getElementById("verdict").textContent = text;
}

function buildHeroTable(table, header, onSelect) {
  table.replaceChildren();
  const head = el("tr", "", null, el("thead", "", null, table));
  for (const h of ["hero", "order", "state"]) el("th", "", h, head);
  const body = el("tbody", "", null, table);
  const rows = [[], []];
  for (let seat = 0; seat < 2; seat++) {
    for (let i = 0; i < 3; i++) {
      const tr = el("tr", "seat" + seat, null, body);
      tr.dataset.seat = seat;
      tr.dataset.hero = i;
      const who = el("td", "who", null, tr);
      el("span", "swatch", null, who);
      el("span", "", heroName(header, seat, i), who);
      rows[seat].push({ tr, order: el("td", "", "", tr), state: el("td", "state", "", tr) });
      tr.addEventListener("click", () => onSelect(seat, i));
    }
  }
  return rows;
}

function updateHeroTable(rows, frame, selected) {
  rows.forEach((seatRows, seat) => {
    const team = frame.teams[seat];
    seatRows.forEach((row, i) => {
      const h = team.heroes[i];
      row.tr.classList.toggle("selected", selected[0] === seat && selected[1] === i);
      row.tr.classList.toggle("missed", !team.answered);
      if (!h) return;
      row.order.replaceChildren(orderBadge(h.order));
      row.state.replaceChildren();
      el("span", h.status === 0 ? "chip dim" : "chip", h.status === 0 ? "recovering" : h.status === 1 ? "active" : "status " + describe(h.status), row.state);
      if (h.ready) el("span", "chip ready", "ready", row.state);
      if (h.homebound) el("span", "chip token", "\u25c6 token", row.state);
    });
  });
}

function orderBadge(order) {
  const known = Number.isInteger(order) && ORDER_CODES[order];
  const b = el("span", "badge " + (known ? "order-" + order : "order-other"), known ? order + " " + known.name : "code " + describe(order));
  return b;
}

// Field list of one hero at one tick, shared by the side panel and the hover card.
function heroFields(header, frame, seat, i) {
  const team = frame.teams[seat];
  const h = team.heroes[i];
  const fields = [
    ["team", header.teams[seat].name],
    ["hero", heroName(header, seat, i)],
    ["position", fmtPoint(h.pos)],
    ["heading", h.heading[0] === 0 && h.heading[1] === 0 ? "not moved yet" : fmtPoint(h.heading.map((v) => Math.round(v * 1000) / 1000))],
    ["homebound", h.homebound ? "yes, carrying a token" : "no"],
    ["status", statusName(h.status)],
    ["ready", h.ready ? describe(h.ready) + " (skill charged)" : describe(h.ready)],
    ["order", orderName(h.order) + (ORDER_CODES[h.order] ? ": " + ORDER_CODES[h.order].text : "")],
    ["target", fmtPoint(h.target)],
  ];
  if (h.target) fields.push(["to target", fmt(Math.hypot(h.target[0] - h.pos[0], h.target[1] - h.pos[1]))]);
  fields.push(["extras", "[" + h.extras.map(describe).join(", ") + "]" + (h.extras[0] === 3 ? " skill fired" : "")]);
  fields.push(["linked point", fmtPoint(h.linked)]);
  fields.push(["command", team.answered ? "answered in time" : "deadline missed, previous command stands"]);
  return fields;
}

function fillFields(dl, fields) {
  dl.replaceChildren();
  for (const [k, v] of fields) {
    el("dt", "", k, dl);
    el("dd", "", v, dl);
  }
}

function renderSelected(header, frame, selected) {
  const dl = document.getElementById("hero-fields");
  const hint = document.getElementById("selected-hint");
  const [seat, i] = selected;
  const valid = seat >= 0 && frame.teams[seat] && frame.teams[seat].heroes[i];
  dl.hidden = !valid;
  hint.hidden = Boolean(valid);
  if (valid) fillFields(dl, heroFields(header, frame, seat, i));
}

// The "Why" section of the selected hero's panel: what its tactic chose and how its route search
// ended, for a hero of an explained seat.
function renderWhy(header, explain, frame, selected) {
  const box = document.getElementById("why");
  const [seat, i] = selected;
  const info = seat >= 0 ? explain.seats[seat] : null;
  const valid = info && frame.teams[seat] && frame.teams[seat].heroes[i];
  box.hidden = !valid;
  if (!valid) return;
  const badge = document.getElementById("why-end");
  const hero = explainedHero(explain, seat, frame.tick, i);
  const dl = document.getElementById("why-fields");
  if (!hero) {
    badge.hidden = true;
    const why = "none for tick " + frame.tick + " (the state was not answered in time)";
    fillFields(dl, [["turn", why]]);
    return;
  }
  const search = hero.search;
  badge.hidden = false;
  badge.textContent = searchEndText(search);
  badge.className = "badge end end-" + (search ? search.end : "none");
  const rivalName = (k) => header.teams[1 - seat].name + " " + heroName(header, 1 - seat, k);
  const fields = [
    ["step", hero.step + (STEP_WORDS[hero.step] ? ": " + STEP_WORDS[hero.step] : "") +
      (hero.close ? "; " + (CLOSE_WORDS[hero.close] || hero.close) : "")],
    ["rival", hero.rival >= 0 ? rivalName(hero.rival) : "none"],
  ];
  if (search) {
    fields.push(["search", searchEndText(search) + "; its rays met " +
      countOf(search.blockers.length, "blocker")]);
    const goal = search.route[search.route.length - 1];
    fields.push(["route", "to waypoint " + fmtPoint(search.waypoint) + " from goal " +
      fmtPoint(goal) + ", " + countOf(search.route.length, "point")]);
  } else {
    fields.push(["search", "none" + (hero.goal ? ", straight to " + fmtPoint(hero.goal) : "")]);
  }
  fields.push(["held",
    hero.heldWith >= 0 ? "yes, too close to " + heroName(header, seat, hero.heldWith) : "no"]);
  if (info.checked) {
    fields.push(["sent", info.differingTicks.includes(frame.tick) ?
      "a different command (the recomputed one is shown)" : "this command"]);
  }
  fillFields(dl, fields);
}

function showHoverCard(card, header, frame, seat, i, ev) {
  if (seat < 0 || !frame.teams[seat].heroes[i]) {
    card.hidden = true;
    return;
  }
  card.replaceChildren();
  card.className = "seat" + seat;
  const fields = heroFields(header, frame, seat, i).filter(([k]) =>
    ["hero", "position", "order", "target", "status", "homebound", "ready"].includes(k));
  el("div", "card-title", header.teams[seat].name + " " + heroName(header, seat, i), card);
  fillFields(el("dl", "", null, card), fields.filter(([k]) => k !== "hero"));
  card.hidden = false;
  const wrap = card.parentElement.getBoundingClientRect();
  let x = ev.clientX - wrap.left + 16;
  let y = ev.clientY - wrap.top + 16;
  if (x + card.offsetWidth > wrap.width) x = ev.clientX - wrap.left - card.offsetWidth - 16;
  if (y + card.offsetHeight > wrap.height) y = ev.clientY - wrap.top - card.offsetHeight - 16;
  card.style.left = Math.max(0, x) + "px";
  card.style.top = Math.max(0, y) + "px";
}

function describeEvent(header, e) {
  const team = header.teams[e.seat];
  const parts = [];
  const who = (team ? team.name : "seat " + describe(e.seat)) + (Number.isInteger(e.hero) ? " " + heroName(header, e.seat, e.hero) : "");
  parts.push(who);
  parts.push(EVENT_KINDS[e.kind] || e.kind);
  if (Number.isInteger(e.rival) && (e.seat === 0 || e.seat === 1)) {
    parts.push(header.teams[1 - e.seat].name + " " + heroName(header, 1 - e.seat, e.rival));
  }
  let text = parts.join(" ");
  if (typeof e.detail === "string" && e.detail !== "") text += ": " + e.detail;
  return text;
}

// Every event in match order, with the index of its tick, for the log.
function flattenEvents(ticks) {
  const all = [];
  ticks.forEach((t, index) => t.events.forEach((e) => all.push({ index, tick: t.tick, e })));
  return all;
}

const LOG_LIMIT = 250;

// The log is rebuilt only when the events up to the shown tick change; moving within a
// stretch without events just moves the highlight. Clicks are handled by the list (see main).
function renderEventLog(list, header, allEvents, index) {
  let lo = 0;
  let hi = allEvents.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (allEvents[mid].index <= index) lo = mid + 1; else hi = mid;
  }
  if (list.dataset.shown !== String(lo)) {
    list.dataset.shown = lo;
    list.replaceChildren();
    const stop = Math.max(0, lo - LOG_LIMIT);
    for (let k = lo - 1; k >= stop; k--) {
      const { index: at, tick, e } = allEvents[k];
      const li = el("li", "", null, list);
      li.dataset.index = at;
      el("span", "log-tick", tick, li);
      el("span", "badge kind-" + (EVENT_KINDS[e.kind] ? e.kind : "other"), e.kind, li);
      el("span", "log-text seat" + e.seat, describeEvent(header, e), li);
    }
    if (lo === 0) el("li", "empty", "No events yet.", list);
  }
  for (const li of list.children) li.classList.toggle("now", li.dataset.index === String(index));
}

function renderLegend(box, explained) {
  box.replaceChildren();
  for (const [code, o] of Object.entries(ORDER_CODES)) {
    const row = el("div", "legend-row", null, box);
    const sample = svgEl("svg", { width: 34, height: 10, class: "legend-line" }, row);
    svgEl("line", { x1: 2, y1: 5, x2: 32, y2: 5, class: "target order-" + code }, sample);
    el("span", "badge order-" + code, code + " " + o.name, row);
    el("span", "legend-text", o.text, row);
  }
  const samples = el("div", "legend-samples", null, box);
  const sample = (text, draw) => {
    const row = el("div", "legend-row", null, samples);
    draw(svgEl("g", {}, svgEl("svg", { width: 22, height: 22, viewBox: "-130 -130 260 260", class: "legend-sample" }, row)));
    el("span", "legend-text", text, row);
  };
  sample("hero, index, heading", (g) => {
    const hero = svgEl("g", { class: "hero seat0" }, g);
    svgEl("circle", { class: "body", r: 90 }, hero);
  });
  sample("carrying a token", (g) => {
    const hero = svgEl("g", { class: "hero seat1 homebound" }, g);
    svgEl("circle", { class: "body", r: 80 }, hero);
    svgEl("circle", { class: "token", r: 40, cx: 60, cy: -70 }, hero);
  });
  sample("recovering (status 0)", (g) => {
    const hero = svgEl("g", { class: "hero seat0 recovering" }, g);
    svgEl("circle", { class: "body", r: 90 }, hero);
  });
  sample("token at the centre", (g) => svgEl("path", { class: "centre-token", d: diamondPath([0, 0], 80) }, g));
  sample("linked point", (g) => svgEl("path", { class: "linked seat1", d: diamondPath([0, 0], 70) }, g));
  sample("extra point (100)", (g) => svgEl("circle", { class: "extra", r: 100 }, g));
  sample("obstacle (100)", (g) => svgEl("circle", { class: "obstacle", r: 100 }, g));
  sample("home (150)", (g) => svgEl("circle", { r: 100 }, svgEl("g", { class: "home seat0" }, g)));
  sample("origin", (g) => {
    const o = svgEl("g", { class: "origin" }, g);
    svgEl("circle", { r: 50 }, o);
    svgEl("path", { d: "M -110 0 H 110 M 0 -110 V 110" }, o);
  });
  if (!explained) return;
  sample("search tree, rays", (g) => {
    svgEl("path", { class: "explain-ray", d: "M -100 80 L 0 -20 L 100 60 M 0 -20 L 20 -110" }, g);
    const d = "M -100 80 h0 M 0 -20 h0 M 100 60 h0 M 20 -110 h0";
    svgEl("path", { class: "explain-node", d }, g);
  });
  sample("route to the waypoint", (g) => {
    svgEl("polyline", { class: "explain-route", points: "-110,90 -20,-10 100,-90" }, g);
  });
  sample("blocker a ray met (100)", (g) =>
    svgEl("circle", { class: "explain-blocker", r: 100 }, g));
  sample("held pair", (g) =>
    svgEl("line", { class: "explain-held", x1: -110, y1: 0, x2: 110, y2: 0 }, g));
  const lane = (kind, text) => {
    const row = el("div", "legend-row", null, samples);
    svgEl("rect", { class: "strip-explain " + kind, width: 22, height: 9, y: 6 },
      svgEl("svg", { width: 22, height: 22, class: "legend-sample" }, row));
    el("span", "legend-text", text, row);
  };
  lane("limit", "strip \u25c7: search at its limit");
  lane("differ", "strip \u25c7: command differs");
}
