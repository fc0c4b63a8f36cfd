// The results of a tournament, embedded in the page as base64 JSON: the rating list as a chart,
// the crosstable as a grid coloured by score, and links to the kept replays. The results may
// come from anyone, so every text from them goes in as textContent, unknown keys are skipped,
// and a replay path is linked only when it is a plain relative path inside the page's folder.
// It defines no name of its own.
/* global Dom, Embedded, Format */
(() => {
  "use strict";
  const { byId, el, svgEl } = Dom;
  const { count } = Format;

  // The rating chart, in pixels: every row's chart and the axis share this width and margin,
  // so one Elo value is at the same x in all of them. The margins hold the open bounds' labels.
  const CHART_WIDTH = 480;
  const CHART_MARGIN = 40;
  const ROW_HEIGHT = 30;
  const AXIS_HEIGHT = 24;
  const ARROW_LENGTH = 9;

  // Crosstable colours by score: none, half and all of the points.
  const LOSING = [168, 50, 50];
  const EVEN = [58, 66, 82];
  const WINNING = [36, 128, 74];

  // An agent's label, isolated so that bidi controls in it stay inside it; the title shows it
  // whole when the cell cuts it short.
  function labelEl(label) {
    const e = el("bdi", "label", label);
    e.title = label;
    return e;
  }

  // A table cell holding an agent's label.
  function labelCell(tag, label) {
    const cell = el(tag);
    cell.append(labelEl(label));
    return cell;
  }

  // ---- reading the results: anything of the wrong type counts as absent

  const finite = (v) => (typeof v === "number" && Number.isFinite(v) ? v : null);
  const list = (v) => (Array.isArray(v) ? v : []);
  const record = (v) => (v !== null && typeof v === "object" && !Array.isArray(v) ? v : null);
  const records = (v) =>
    list(v)
      .map(record)
      .filter((r) => r !== null);
  const labelled = (v) => records(v).filter((r) => typeof r.label === "string");

  function readResults() {
    const text = Embedded.text("tournament-data");
    if (text === null) throw new Error("the embedded results are not base64");
    let results;
    try {
      results = JSON.parse(text);
    } catch (e) {
      throw new Error("the embedded results are not JSON: " + e.message, { cause: e });
    }
    if (record(results) === null) throw new Error("the embedded JSON is not an object");
    return results;
  }

  // ---- formatting

  const fixed1 = (v) => v.toFixed(1);
  const points = (v) => String(Math.round(v * 100) / 100);

  function percent(fraction) {
    if (fraction > 0.999 && fraction < 1) return ">99.9 %";
    if (fraction < 0.001 && fraction > 0) return "<0.1 %";
    return (fraction * 100).toFixed(1) + " %";
  }

  // A bound or a rating; null is open on its side.
  const bound = (v, side) => (v === null ? side : fixed1(v));

  function kindText(kind) {
    if (kind === "round-robin") return "round robin";
    return typeof kind === "string" ? kind : "tournament";
  }

  // ---- the rating chart

  // Steps of 1, 2 or 5 times a power of ten, about five to the span.
  function tickStep(span) {
    const raw = span / 5;
    const power = 10 ** Math.floor(Math.log10(raw));
    const m = raw / power;
    return (m < 1.5 ? 1 : m < 3.5 ? 2 : m < 7.5 ? 5 : 10) * power;
  }

  // The Elo range drawn, widened to whole steps around every finite rating and bound.
  function eloScale(rows) {
    const values = rows.flatMap((r) => [r.elo, r.low, r.high]).filter((v) => v !== null);
    let lo = values.length ? Math.min(...values) : -100;
    let hi = values.length ? Math.max(...values) : 100;
    if (!(hi - lo > 0) || !Number.isFinite(hi - lo)) {
      lo = Number.isFinite(hi - lo) ? lo - 50 : -100;
      hi = lo + 100;
    }
    const step = tickStep(hi - lo);
    lo = Math.floor(lo / step) * step;
    hi = Math.ceil(hi / step) * step;
    const ticks = [];
    for (let i = 0; lo + i * step <= hi + step / 2 && i <= 20; ++i) ticks.push(lo + i * step);
    const decimals = step >= 1 ? 0 : Math.min(6, -Math.floor(Math.log10(step)));
    const left = CHART_MARGIN;
    const right = CHART_WIDTH - CHART_MARGIN;
    const x = (v) =>
      Math.min(right, Math.max(left, left + ((v - lo) / (hi - lo)) * (right - left)));
    return { ticks, x, tickText: (v) => v.toFixed(decimals) };
  }

  function chartSvg(height) {
    return svgEl("svg", {
      width: CHART_WIDTH,
      height,
      viewBox: `0 0 ${CHART_WIDTH} ${height}`,
      "aria-hidden": "true",
    });
  }

  function axisSvg(scale) {
    const svg = chartSvg(AXIS_HEIGHT);
    for (const v of scale.ticks) {
      const x = scale.x(v);
      const mark = { class: "tick-mark", x1: x, x2: x, y1: AXIS_HEIGHT - 5, y2: AXIS_HEIGHT };
      svgEl("line", mark, svg);
      svgEl("text", { class: "tick", x, y: AXIS_HEIGHT - 8 }, svg).textContent = scale.tickText(v);
    }
    return svg;
  }

  // An arrow from `from` to the chart's edge on `side` (-1 left, +1 right), labelled with the
  // open bound.
  function openBound(svg, from, side, y) {
    const tip = side < 0 ? 0 : CHART_WIDTH;
    const base = tip - side * ARROW_LENGTH;
    svgEl("line", { class: "interval open", x1: from, x2: base, y1: y, y2: y }, svg);
    const arrow = `${tip},${y} ${base},${y - 5} ${base},${y + 5}`;
    svgEl("polygon", { class: "open-arrow", points: arrow }, svg);
    const anchor = side < 0 ? "start" : "end";
    const label = { class: "open-label", x: tip - side * 2, y: y - 7, "text-anchor": anchor };
    svgEl("text", label, svg).textContent = side < 0 ? "-inf" : "+inf";
  }

  function ratingSvg(row, scale) {
    const svg = chartSvg(ROW_HEIGHT);
    const y = ROW_HEIGHT / 2;
    for (const v of scale.ticks) {
      const x = scale.x(v);
      const grid = { class: v === 0 ? "grid zero" : "grid", x1: x, x2: x, y1: 0, y2: ROW_HEIGHT };
      svgEl("line", grid, svg);
    }
    // A rating that is itself open sits at its open end; the interval's inner end is then
    // its finite bound, or the rating's other side when that too is open.
    const lowX = row.low !== null ? scale.x(row.low) : null;
    const highX = row.high !== null ? scale.x(row.high) : null;
    const innerLeft = lowX ?? (row.elo !== null ? scale.x(row.elo) : (highX ?? CHART_WIDTH / 2));
    const innerRight = highX ?? (row.elo !== null ? scale.x(row.elo) : (lowX ?? CHART_WIDTH / 2));
    if (lowX !== null && highX !== null) {
      svgEl("line", { class: "interval", x1: lowX, x2: highX, y1: y, y2: y }, svg);
    }
    for (const x of [lowX, highX]) {
      if (x !== null) svgEl("line", { class: "cap", x1: x, x2: x, y1: y - 6, y2: y + 6 }, svg);
    }
    if (row.low === null) openBound(svg, innerRight, -1, y);
    if (row.high === null) openBound(svg, innerLeft, 1, y);
    if (row.elo !== null) {
      svgEl("circle", { class: "rating-dot", cx: scale.x(row.elo), cy: y, r: 5 }, svg);
    }
    return svg;
  }

  function ratingRows(ratings) {
    return labelled(ratings?.agents).map((r) => {
      const low = finite(r.low);
      const high = finite(r.high);
      const elo = finite(r.elo);
      // An open rating lies beyond its open bound: won every game, or lost every one.
      const open = elo !== null ? null : high === null ? "+inf" : "-inf";
      return { label: r.label, elo, low, high, open };
    });
  }

  // The likelihood that each agent is stronger than the next one down, by the neighbours' labels.
  function neighbourLos(rows, ratings) {
    const los = new Map();
    for (const s of records(ratings?.superiority)) {
      const value = finite(s.los);
      if (typeof s.better !== "string" || typeof s.worse !== "string" || value === null) continue;
      if (!los.has(s.better)) los.set(s.better, new Map());
      los.get(s.better).set(s.worse, value);
    }
    return rows.map((row, i) =>
      i + 1 < rows.length ? los.get(row.label)?.get(rows[i + 1].label) : undefined,
    );
  }

  function showRatings(ratings) {
    const rows = ratingRows(ratings);
    byId("no-ratings").hidden = rows.length > 0;
    byId("ratings").hidden = rows.length === 0;
    if (rows.length === 0) return;
    const anchor = ratings.anchor;
    const anchorEl = byId("anchor");
    if (anchor === "mean") anchorEl.textContent = "Elo relative to the agents' mean";
    else if (typeof anchor === "string") anchorEl.append("Elo relative to ", labelEl(anchor));

    const scale = eloScale(rows);
    byId("axis").append(axisSvg(scale));
    const los = neighbourLos(rows, ratings);
    const body = document.querySelector("#ratings tbody");
    rows.forEach((row, i) => {
      const tr = el("tr", "rating-row");
      const chart = el("td", "chart");
      chart.append(ratingSvg(row, scale));
      const losCell = el("td", "num");
      if (los[i] !== undefined) {
        const span = el("span", "los", percent(los[i]));
        span.title = `likelihood that ${row.label} is stronger than ${rows[i + 1].label}`;
        losCell.append(span);
      }
      tr.append(
        el("td", "rank", String(i + 1)),
        labelCell("td", row.label),
        el("td", "num elo", row.open ?? fixed1(row.elo)),
        el("td", "interval-text", `[${bound(row.low, "-inf")}, ${bound(row.high, "+inf")}]`),
        chart,
        losCell,
      );
      body.append(tr);
    });
  }

  // ---- the crosstable

  // Every label once: the rating list's order first, then the agents', then any other.
  function agentOrder(results) {
    const order = [];
    const seen = new Set();
    const add = (label) => {
      if (typeof label !== "string" || seen.has(label)) return;
      seen.add(label);
      order.push(label);
    };
    for (const r of labelled(record(results.ratings)?.agents)) add(r.label);
    for (const a of labelled(results.agents)) add(a.label);
    for (const c of records(results.crosstable)) {
      add(c.agent);
      add(c.opponent);
    }
    return order;
  }

  function mix(a, b, t) {
    return a.map((v, i) => Math.round(v + (b[i] - v) * t));
  }

  function scoreColour(score) {
    const rgb =
      score < 0.5 ? mix(LOSING, EVEN, score / 0.5) : mix(EVEN, WINNING, (score - 0.5) / 0.5);
    return `rgb(${rgb.join(", ")})`;
  }

  // The pairings that played, by agent then opponent; the first entry of a pair counts.
  function pairings(results) {
    const byAgent = new Map();
    let index = 0;
    for (const c of records(results.crosstable)) {
      const games = finite(c.games);
      if (typeof c.agent !== "string" || typeof c.opponent !== "string") continue;
      if (games === null || games <= 0) continue;
      if (!byAgent.has(c.agent)) byAgent.set(c.agent, new Map());
      const row = byAgent.get(c.agent);
      if (row.has(c.opponent)) continue;
      const won = finite(c.points) ?? 0;
      const score = Math.min(1, Math.max(0, finite(c.score) ?? won / games));
      const replays = list(c.replays).filter((p) => typeof p === "string");
      row.set(c.opponent, {
        agent: c.agent,
        opponent: c.opponent,
        games,
        pairs: finite(c.pairs),
        points: won,
        score,
        replays,
        id: replays.length ? "replays-" + index++ : null,
      });
    }
    return byAgent;
  }

  function crosstableCell(p) {
    const td = el("td", "cell");
    td.style.backgroundColor = scoreColour(p.score);
    td.dataset.score = String(p.score);
    const pairs = p.pairs !== null ? ` in ${p.pairs} pairs` : "";
    td.title = `${p.agent} against ${p.opponent}: ${points(p.points)} points of ${p.games} games${pairs}`;
    td.append(
      el("div", "points", `${points(p.points)} / ${p.games}`),
      el("div", "score", percent(p.score)),
    );
    if (p.id !== null) {
      const a = el("a", "replays-link", count(p.replays.length, "replay"));
      a.href = "#" + p.id;
      td.append(a);
    }
    return td;
  }

  function showCrosstable(order, byAgent) {
    const table = byId("crosstable");
    const head = el("tr");
    head.append(el("th", "corner", "agent \\ opponent"));
    for (const label of order) head.append(labelCell("th", label));
    const thead = el("thead");
    thead.append(head);
    const tbody = el("tbody");
    for (const agent of order) {
      const tr = el("tr");
      tr.append(labelCell("th", agent));
      for (const opponent of order) {
        const p = byAgent.get(agent)?.get(opponent);
        if (agent === opponent) tr.append(el("td", "self"));
        else tr.append(p ? crosstableCell(p) : el("td", "empty"));
      }
      tbody.append(tr);
    }
    table.append(thead, tbody);
  }

  // ---- the kept replays

  // The href of a replay kept in the page's folder, or null for anything else: a scheme
  // (javascript:, file:, http:), a path from the root, a backslash (which browsers read as a
  // slash), a step up ("..") or a control or formatting character (which can hide the rest).
  function plainRelativeHref(path) {
    if (path === "" || /[\\:]/.test(path) || /[\p{Cc}\p{Cf}]/u.test(path)) return null;
    const parts = path.split("/");
    if (parts.some((part) => part === "" || part === "." || part === "..")) return null;
    return parts.map(encodeURIComponent).join("/");
  }

  function showReplays(order, byAgent) {
    const holder = byId("replays");
    for (const agent of order) {
      for (const opponent of order) {
        const p = byAgent.get(agent)?.get(opponent);
        if (!p || p.id === null) continue;
        const section = el("section", "pairing");
        section.id = p.id;
        const title = el("h3");
        title.append(labelEl(agent), " against ", labelEl(opponent));
        const ul = el("ul");
        for (const path of p.replays) {
          const li = el("li");
          const href = plainRelativeHref(path);
          if (href !== null) {
            const a = el("a", "replay", path);
            a.href = href;
            li.append(a);
          } else {
            li.append(
              el("span", "refused", path),
              el("span", "hint", " not linked: not a file in this folder"),
            );
          }
          ul.append(li);
        }
        section.append(title, ul);
        holder.append(section);
      }
    }
    byId("replays-panel").hidden = holder.childElementCount === 0;
  }

  // ---- the rest

  function showAgents(agents) {
    const body = document.querySelector("#agents tbody");
    for (const a of agents) {
      const tr = el("tr");
      const games = finite(a.games);
      const won = finite(a.points);
      tr.append(
        labelCell("td", a.label),
        el("td", "num", games === null ? "" : String(games)),
        el("td", "num", won === null ? "" : points(won)),
        el("td", "sha", typeof a.sha256 === "string" ? a.sha256 : ""),
      );
      body.append(tr);
    }
  }

  function showEvent(results, order, byAgent) {
    const kind = kindText(results.tournament);
    let games = 0;
    for (const row of byAgent.values()) for (const p of row.values()) games += p.games;
    const event = byId("event");
    event.append(el("b", "", kind), " · " + count(order.length, "agent"));
    // Each game is counted once from each side.
    if (Number.isInteger(games / 2) && games > 0) event.append(" · " + count(games / 2, "game"));
    document.title = `tamo tournament: ${kind}`;
  }

  function showProblems(problems) {
    const ul = byId("problems");
    for (const p of list(problems)) if (typeof p === "string") ul.append(el("li", "", p));
    ul.hidden = ul.childElementCount === 0;
  }

  function show(results) {
    const order = agentOrder(results);
    const byAgent = pairings(results);
    showEvent(results, order, byAgent);
    showProblems(results.problems);
    showRatings(record(results.ratings));
    showCrosstable(order, byAgent);
    showReplays(order, byAgent);
    showAgents(labelled(results.agents));
    byId("results").hidden = false;
  }

  try {
    show(readResults());
    document.body.dataset.shown = "results";
  } catch (e) {
    byId("results").hidden = true;
    byId("fatal-message").textContent = e.message;
    byId("fatal").hidden = false;
    document.body.dataset.shown = "fatal";
  }
})();
