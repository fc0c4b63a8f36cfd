// The text around the arena: team names and score, the hero table, the selected hero's
// fields and its "Why", the agents' think times and drawn texts at the shown tick, the hover
// card, the event log and the match totals. Replay text only ever goes in as textContent.
/* global Rules, Dom, Format, Codes, Replay, Explain, Place, Agents */
/* exported Panels */
const Panels = (() => {
  "use strict";
  const { byId, el } = Dom;
  const { describe, point } = Format;

  const COUNT_NAMES = ["pickups", "deliveries", "tags", "strikes", "skills", "holds", "misses"];
  const LOG_LIMIT = 250;
  const HOVER_FIELDS = ["position", "order", "target", "status", "homebound", "ready"];

  function statusName(status) {
    if (status === 0) return "0 recovering";
    if (status === 1) return "1 active";
    return describe(status);
  }

  // The chip in the hero table.
  function statusWord(status) {
    if (status === 0) return "recovering";
    if (status === 1) return "active";
    return "status " + describe(status);
  }

  function heroName(header, seat, hero) {
    const team = header.teams[seat];
    const name = team && Number.isInteger(hero) ? team.heroNames[hero] : "";
    return "#" + hero + (name ? " " + name : "");
  }

  function resultTeam(result, seat) {
    return result && Array.isArray(result.teams) && result.teams[seat] ? result.teams[seat] : {};
  }

  function renderTeams(header, result) {
    header.teams.forEach((team, seat) => {
      const box = byId("team" + seat);
      box.querySelector(".name").textContent = team.name;
      box.title = [team.agent, team.contact].filter(Boolean).join("\n");
      const note = box.querySelector(".outcome");
      const { outcome, detail } = resultTeam(result, seat);
      const played = !outcome || outcome === "played";
      note.textContent = !team.connected ? "not connected" : played ? "" : outcome;
      note.title = typeof detail === "string" ? detail : "";
      note.hidden = note.textContent === "";
    });
    document.title = header.teams[0].name + " vs " + header.teams[1].name + " \u2013 tamo replay";
    const meta = [];
    if (header.seed !== undefined) meta.push("seed " + describe(header.seed));
    if (header.from) {
      const replay = header.from.replayHash ? "replay " + header.from.replayHash + " " : "";
      meta.push("from " + replay + "at tick " + describe(header.from.tick));
    }
    if (header.turnMs !== undefined) meta.push(describe(header.turnMs) + " ms turns");
    if (header.hostVersion) meta.push(header.hostVersion);
    byId("meta").textContent = meta.join(" \u00b7 ");
  }

  // The result line's per-team counts, as the host summed them over the whole match; counts
  // that later hosts add are listed after the known ones.
  function renderResult(box, table, header, result) {
    const teams = result && Array.isArray(result.teams) ? result.teams : null;
    box.hidden = !teams;
    if (!teams) return;
    const team = (seat) => (teams[seat] && typeof teams[seat] === "object" ? teams[seat] : {});
    const counts = (seat) => {
      const c = team(seat).counts;
      return c && typeof c === "object" ? c : {};
    };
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
    // A row of the two teams' values, `value(seat)` giving each.
    const teamRow = (name, value) => {
      const values = [0, 1].map((seat) => text(value(seat)));
      row(name, values);
    };
    if (Array.isArray(result.score)) row("score", result.score.map(text));
    for (const k of names) teamRow(k, (seat) => counts(seat)[k]);
    teamRow("outcome", (seat) => team(seat).outcome);
    for (const k of ["detail", "fault_tick", "last_bytes"]) {
      const given = teams.some((t) => t && t[k] !== undefined);
      if (given) teamRow(k.replace("_", " "), (seat) => team(seat)[k]);
    }
  }

  function renderScore(replay, index) {
    const frame = replay.ticks[index];
    byId("score0").textContent = Format.number(frame.score[0]);
    byId("score1").textContent = Format.number(frame.score[1]);
    const r = replay.result;
    let text = "";
    if (index === replay.ticks.length - 1 && r) {
      text =
        r.winner === 0 || r.winner === 1 ? replay.header.teams[r.winner].name + " wins" : "draw";
    }
    byId("verdict").textContent = text;
  }

  // Which teams missed the deadline of the shown tick.
  function renderDeadlines(header, frame) {
    const missed = frame.teams.flatMap((t, s) =>
      t.answered ? [] : [header.teams[s].name + " missed the deadline"],
    );
    byId("answered").textContent = missed.join(", ");
  }

  function buildHeroTable(table, header, onSelect) {
    table.replaceChildren();
    const head = el("tr", "", null, el("thead", "", null, table));
    for (const h of ["hero", "order", "state"]) el("th", "", h, head);
    const body = el("tbody", "", null, table);
    return [0, 1].map((seat) =>
      Array.from({ length: Rules.HEROES_PER_TEAM }, (_, i) => {
        const tr = el("tr", "seat" + seat, null, body);
        tr.dataset.seat = seat;
        tr.dataset.hero = i;
        const who = el("td", "who", null, tr);
        el("span", "swatch", null, who);
        el("span", "", heroName(header, seat, i), who);
        tr.addEventListener("click", () => onSelect(seat, i));
        return { tr, order: el("td", "", "", tr), state: el("td", "state", "", tr) };
      }),
    );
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
        el("span", h.status === 0 ? "chip dim" : "chip", statusWord(h.status), row.state);
        if (h.ready) el("span", "chip ready", "ready", row.state);
        if (h.homebound) el("span", "chip token", "\u25c6 token", row.state);
      });
    });
  }

  function orderBadge(order) {
    return el("span", "badge " + Codes.orderClass(order), Codes.orderName(order));
  }

  // A point as the replay holds it, and where the arena draws it when that is elsewhere (see
  // Place); `anchor` names where a point without a place is drawn.
  function placedPoint(header, p, anchor) {
    if (!p) return point(p);
    const { off } = Place.place(p, header.arenaRadius);
    if (off === Place.AT_EDGE) return point(p) + ", far off the arena: drawn at its edge";
    if (off === Place.AT_ANCHOR) return point(p) + ", no place: drawn at " + anchor;
    return point(p);
  }

  // Field list of one hero at one tick, shared by the side panel and the hover card.
  function heroFields(header, frame, seat, i) {
    const team = frame.teams[seat];
    const h = team.heroes[i];
    const moved = h.heading[0] !== 0 || h.heading[1] !== 0;
    const round = (v) => (Number.isFinite(v * 1000) ? Math.round(v * 1000) / 1000 : v);
    const heading = h.heading.map(round);
    const orderText = Codes.orderText(h.order);
    const fields = [
      ["team", header.teams[seat].name],
      ["hero", heroName(header, seat, i)],
      ["position", placedPoint(header, h.pos, "the centre")],
      ["heading", moved ? point(heading) : "not moved yet"],
      ["homebound", h.homebound ? "yes, carrying a token" : "no"],
      ["status", statusName(h.status)],
      ["ready", h.ready ? describe(h.ready) + " (skill charged)" : describe(h.ready)],
      ["order", Codes.orderName(h.order) + (orderText ? ": " + orderText : "")],
      ["target", placedPoint(header, h.target, "the hero")],
    ];
    const real = (p) => p && Replay.isNumber(p[0]) && Replay.isNumber(p[1]);
    if (real(h.target) && real(h.pos)) {
      const distance = Math.hypot(h.target[0] - h.pos[0], h.target[1] - h.pos[1]);
      // From 1e308 to -1e308 is farther than a double reaches.
      if (Number.isFinite(distance)) fields.push(["to target", Format.number(distance)]);
    }
    const skill = h.extras[0] === 3 ? " skill fired" : "";
    fields.push(["extras", "[" + h.extras.map(describe).join(", ") + "]" + skill]);
    fields.push(["linked point", placedPoint(header, h.linked, "the hero")]);
    const missed = "deadline missed, previous command stands";
    fields.push(["command", team.answered ? "answered in time" : missed]);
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
    const dl = byId("hero-fields");
    const [seat, i] = selected;
    const valid = seat >= 0 && frame.teams[seat] && frame.teams[seat].heroes[i];
    dl.hidden = !valid;
    byId("selected-hint").hidden = Boolean(valid);
    if (valid) fillFields(dl, heroFields(header, frame, seat, i));
  }

  // The "Why" section of the selected hero's panel: what its tactic chose and how its route
  // search ended, for a hero of an explained seat.
  function renderWhy(header, explain, frame, selected) {
    const box = byId("why");
    const [seat, i] = selected;
    const info = seat >= 0 ? explain.seats[seat] : null;
    const valid = info && frame.teams[seat] && frame.teams[seat].heroes[i];
    box.hidden = !valid;
    if (!valid) return;
    const badge = byId("why-end");
    const hero = Explain.heroAt(explain, seat, frame.tick, i);
    const dl = byId("why-fields");
    // Why the seat's trees are drawn with fewer nodes than usual, at every tick.
    const thinned = Explain.thinnedText(info);
    const seatNotes = thinned ? [["trees", thinned]] : [];
    if (!hero) {
      badge.hidden = true;
      const none = "none for tick " + frame.tick + " (the state was not answered in time)";
      fillFields(dl, [["turn", none], ...seatNotes]);
      return;
    }
    const search = hero.search;
    badge.hidden = false;
    badge.textContent = Explain.searchEndText(search);
    badge.className = "badge end end-" + (search ? search.end : "none");
    const rival = header.teams[1 - seat].name + " " + heroName(header, 1 - seat, hero.rival);
    const mate = "yes, too close to " + heroName(header, seat, hero.heldWith);
    const fields = [
      ["step", Explain.stepText(hero)],
      ["rival", hero.rival >= 0 ? rival : "none"],
      ...searchFields(hero),
      ["held", hero.heldWith >= 0 ? mate : "no"],
    ];
    if (info.checked) {
      const differs = info.differingTicks.includes(frame.tick);
      const other = "a different command (the recomputed one is shown)";
      fields.push(["sent", differs ? other : "this command"]);
    }
    fillFields(dl, fields.concat(seatNotes));
  }

  function searchFields(hero) {
    const search = hero.search;
    if (!search) {
      return [["search", "none" + (hero.goal ? ", straight to " + point(hero.goal) : "")]];
    }
    const goal = search.route[search.route.length - 1];
    const met = Format.count(search.blockers.length, "blocker");
    const points = Format.count(search.route.length, "point");
    const route = "to waypoint " + point(search.waypoint) + " from goal " + point(goal);
    return [
      ["search", Explain.searchEndText(search) + "; its rays met " + met],
      ["route", route + ", " + points],
    ];
  }

  // The card by the pointer over a hero; `hover` is {seat, i, ev} or null for none.
  function showHoverCard(card, header, frame, hover) {
    if (!hover || !frame.teams[hover.seat].heroes[hover.i]) {
      card.hidden = true;
      return;
    }
    const { seat, i, ev } = hover;
    card.replaceChildren();
    card.className = "seat" + seat;
    const fields = heroFields(header, frame, seat, i).filter(([k]) => HOVER_FIELDS.includes(k));
    el("div", "card-title", header.teams[seat].name + " " + heroName(header, seat, i), card);
    fillFields(el("dl", "", null, card), fields);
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
    const hero = Number.isInteger(e.hero) ? " " + heroName(header, e.seat, e.hero) : "";
    const parts = [(team ? team.name : "seat " + describe(e.seat)) + hero, Codes.eventText(e.kind)];
    if (Number.isInteger(e.rival) && (e.seat === 0 || e.seat === 1)) {
      parts.push(header.teams[1 - e.seat].name + " " + heroName(header, 1 - e.seat, e.rival));
    }
    const text = parts.join(" ");
    return typeof e.detail === "string" && e.detail !== "" ? text + ": " + e.detail : text;
  }

  // Every event in match order, with the index of its tick, for the log.
  function flattenEvents(ticks) {
    return ticks.flatMap((t, index) => t.events.map((e) => ({ index, tick: t.tick, e })));
  }

  // The log is rebuilt only when the events up to the shown tick change; moving within a
  // stretch without events just moves the highlight. Its items carry the index of their tick
  // for the click that jumps there (see Controls).
  function renderEventLog(list, header, allEvents, index) {
    let lo = 0;
    let hi = allEvents.length;
    while (lo < hi) {
      const mid = (lo + hi) >> 1;
      if (allEvents[mid].index <= index) lo = mid + 1;
      else hi = mid;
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
        el("span", "badge " + Codes.eventClass(e.kind), e.kind, li);
        el("span", "log-text seat" + e.seat, describeEvent(header, e), li);
      }
      if (lo === 0) el("li", "empty", "No events yet.", list);
    }
    for (const li of list.children) li.classList.toggle("now", li.dataset.index === String(index));
  }

  // The agents' panel: per seat with think times or drawings, its figures over the match and
  // what came of its drawing lines, and the places renderAgents fills for each tick.
  function buildAgents(box, header, agents) {
    const seats = [0, 1].filter((s) => agents.think[s] !== null || agents.drawings[s] !== null);
    box.hidden = seats.length === 0;
    const list = box.querySelector(".agent-seats");
    list.replaceChildren();
    for (const seat of seats) {
      const block = el("div", "agent-seat seat" + seat, null, list);
      block.dataset.seat = seat;
      el("div", "agent-name", header.teams[seat].name, block);
      const dl = el("dl", "", null, block);
      const field = (name, value, className) => {
        el("dt", "", name, dl);
        return el("dd", className || "", value, dl);
      };
      const think = agents.think[seat];
      if (think !== null) {
        field("think time", "", "tick-time");
        field("over the match", Agents.figuresText(think));
      }
      const drawings = agents.drawings[seat];
      if (drawings !== null) {
        field("drawing lines", Agents.drawingsText(drawings));
        el("ul", "agent-texts", null, block);
      }
    }
  }

  // The shown tick's think time of each seat, and the texts of its drawings there when its
  // layer is on.
  function renderAgents(box, agents, tick, on) {
    if (box.hidden) return;
    for (const block of box.querySelectorAll(".agent-seat")) {
      const seat = Number(block.dataset.seat);
      const think = agents.think[seat];
      if (think !== null) {
        const text = Agents.tickTimeText(think, tick);
        block.querySelector(".tick-time").textContent =
          text === null ? "no command answered tick " + tick + "'s state" : text;
      }
      const drawings = agents.drawings[seat];
      if (drawings === null) continue;
      const texts = block.querySelector(".agent-texts");
      texts.replaceChildren();
      if (!on[seat]) {
        el("li", "dim", "drawings turned off", texts);
        continue;
      }
      for (const d of drawings.byTick.get(tick) || []) {
        if (d.text !== "") el("li", "draw-" + d.colour, d.text, texts);
      }
    }
  }

  return Object.freeze({
    renderTeams,
    renderResult,
    renderScore,
    renderDeadlines,
    buildHeroTable,
    updateHeroTable,
    renderSelected,
    renderWhy,
    buildAgents,
    renderAgents,
    showHoverCard,
    flattenEvents,
    renderEventLog,
  });
})();
