"use strict";
// Reading the explanations (explain.jsonl): for each explained seat, what its tactic chose for
// each hero at each answered tick and how the hero's route search ended. The page carries
// them as a second base64 block beside the replay. A damaged line is skipped with a warning;
// it never keeps the replay from being shown. Also the words the page uses for them.

const PROBLEMS_NAMED = 3;   // skipped lines named in the warning; the rest are counted

// The fields drawing relies on are checked with the replay's helpers (`need` throws a
// ReplayError naming the field).
function readExplainedTree(t, what, blockerCount) {
  need(t && typeof t === "object", what, t);
  const n = t.drawn;
  need(Number.isInteger(n) && n >= 1, what + ".drawn", n);
  need(Array.isArray(t.points) && t.points.length === 2 * n, what + ".points", t.points);
  need(Array.isArray(t.parents) && t.parents.length === n, what + ".parents", t.parents);
  need(Array.isArray(t.met) && t.met.length === n, what + ".met", t.met);
  t.points.forEach((v, k) => need(isNumber(v), what + ".points[" + k + "]", v));
  // Node 0 is the goal; every other node's parent is drawn, and stored before it.
  need(t.parents[0] === -1, what + ".parents[0]", t.parents[0]);
  for (let k = 1; k < n; k++) {
    const p = t.parents[k];
    need(Number.isInteger(p) && p >= 0 && p < k, what + ".parents[" + k + "]", p);
  }
  t.met.forEach((m, k) => need(Number.isInteger(m) && m >= -1 && m < blockerCount,
    what + ".met[" + k + "]", m));
  return { drawn: n, points: t.points, parents: t.parents, met: t.met };
}

function readExplainedSearch(s, what) {
  need(s && typeof s === "object", what, s);
  need(typeof s.end === "string", what + ".end", s.end);
  need(Number.isInteger(s.nodes) && s.nodes >= 0, what + ".nodes", s.nodes);
  need(Number.isInteger(s.expansions) && s.expansions >= 0, what + ".expansions", s.expansions);
  need(isPoint(s.waypoint), what + ".waypoint", s.waypoint);
  need(Array.isArray(s.route) && s.route.length > 0, what + ".route", s.route);
  pointList(s.route, what + ".route");
  // A search told without its tree (a direct line) names no blockers either.
  const blockers = s.blockers === undefined ? [] : s.blockers;
  pointList(blockers, what + ".blockers");
  const hasTree = s.tree !== undefined && s.tree !== null;
  return {
    end: s.end,
    nodes: s.nodes,
    expansions: s.expansions,
    waypoint: s.waypoint,
    route: s.route,
    blockers,
    tree: hasTree ? readExplainedTree(s.tree, what + ".tree", blockers.length) : null,
  };
}

function readExplainedHero(h, what) {
  need(h && typeof h === "object", what, h);
  need(typeof h.step === "string", what + ".step", h.step);
  need(Number.isInteger(h.rival) && h.rival >= -1, what + ".rival", h.rival);
  need(h.close === null || h.close === undefined || typeof h.close === "string",
    what + ".close", h.close);
  need(Number.isInteger(h.held_with) && h.held_with >= -1, what + ".held_with", h.held_with);
  need(h.goal === null || h.goal === undefined || isPoint(h.goal), what + ".goal", h.goal);
  const hasSearch = h.search !== undefined && h.search !== null;
  return {
    step: h.step,
    rival: h.rival,
    close: typeof h.close === "string" ? h.close : null,
    heldWith: h.held_with,
    goal: isPoint(h.goal) ? h.goal : null,
    search: hasSearch ? readExplainedSearch(h.search, what + ".search") : null,
  };
}

function readExplainedSeat(obj) {
  need(obj.seat === 0 || obj.seat === 1, "\"seat\"", obj.seat);
  const differing = obj.differing_ticks === undefined ? [] : obj.differing_ticks;
  need(Array.isArray(differing), "\"differing_ticks\"", differing);
  differing.forEach((t, k) => need(Number.isInteger(t), "differing_ticks[" + k + "]", t));
  return {
    edition: typeof obj.edition === "string" ? obj.edition : "",
    checked: obj.checked === true,
    differingTicks: differing,
  };
}

function readExplainedTurn(obj) {
  need(obj.seat === 0 || obj.seat === 1, "\"seat\"", obj.seat);
  need(Number.isInteger(obj.tick), "\"tick\"", obj.tick);
  need(Array.isArray(obj.heroes) && obj.heroes.length > 0, "\"heroes\"", obj.heroes);
  const heroes = obj.heroes.map((h, i) => readExplainedHero(h, "heroes[" + i + "]"));
  return {
    seat: obj.seat,
    tick: obj.tick,
    heroes,
    limit: heroes.some((h) => h.search !== null && h.search.end === "limit"),
  };
}

function noExplanations() {
  return { seats: [null, null], turns: [new Map(), new Map()], problems: [], damaged: "" };
}

// Returns {seats, turns, problems, damaged}: `seats[s]` is null for a seat that is not
// explained, `turns[s]` maps a tick to its turn, `problems` names the lines that were skipped.
// `damaged` says why the whole block could not be read (see readEmbeddedExplanations).
function parseExplanations(text) {
  const explain = noExplanations();
  const seatLines = new Set();
  const lines = text.split("\n");
  lines.forEach((line, k) => {
    if (line.trim() === "") return;
    try {
      let obj;
      try {
        obj = JSON.parse(line);
      } catch (e) {
        throw new ReplayError("it is not valid JSON");
      }
      need(obj && typeof obj === "object", "the line", obj);
      if (obj.type === "seat") {
        const seat = readExplainedSeat(obj);
        need(!seatLines.has(obj.seat), "\"seat\" (a second line for it)", obj.seat);
        seatLines.add(obj.seat);
        explain.seats[obj.seat] = seat;
      } else if (obj.type === "turn") {
        const turn = readExplainedTurn(obj);
        need(!explain.turns[turn.seat].has(turn.tick), "\"tick\" (a second turn for it)",
          turn.tick);
        // A damaged seat line must not hide the turns after it.
        if (explain.seats[turn.seat] === null) {
          explain.seats[turn.seat] = { edition: "", checked: false, differingTicks: [] };
        }
        explain.turns[turn.seat].set(turn.tick, turn);
      }
      // Other line types come from later versions of the format and are skipped.
    } catch (e) {
      if (!(e instanceof ReplayError)) throw e;
      explain.problems.push("line " + (k + 1) + ": " + e.message);
    }
  });
  return explain;
}

// The page's explanations; a block that cannot be decoded counts as none, with a problem.
function readEmbeddedExplanations() {
  try {
    return parseExplanations(decodeEmbedded("explain-data", "block of explanations"));
  } catch (e) {
    if (!(e instanceof ReplayError)) throw e;
    const explain = noExplanations();
    explain.damaged = e.message + " The replay is shown without explanations.";
    return explain;
  }
}

function hasExplanations(explain) {
  return explain.seats.some((s) => s !== null);
}

// The warning for the page's banner, or "" when every line could be read.
function explainProblemText(explain) {
  if (explain.damaged) return explain.damaged;
  const p = explain.problems;
  if (p.length === 0) return "";
  const more = p.length > PROBLEMS_NAMED ? "; and " + (p.length - PROBLEMS_NAMED) + " more" : "";
  return "Skipped " + p.length + " explanation line" + (p.length === 1 ? "" : "s") +
    " that cannot be read (" + p.slice(0, PROBLEMS_NAMED).join("; ") + more + ").";
}

// The explanation of one hero at one tick, or null when its seat has no turn there.
function explainedHero(explain, seat, tick, hero) {
  const turns = explain.turns[seat];
  const turn = turns ? turns.get(tick) : undefined;
  return turn && turn.heroes[hero] ? turn.heroes[hero] : null;
}

// For the score strip: per explained seat, the indices of the shown ticks at which a route
// search hit its node limit, and of those whose sent command differs from the recomputed one.
function explainLanes(explain, ticks) {
  const indexOf = new Map(ticks.map((t, k) => [t.tick, k]));
  const lanes = [];
  explain.seats.forEach((info, seat) => {
    if (info === null) return;
    const limit = [];
    for (const turn of explain.turns[seat].values()) {
      if (turn.limit && indexOf.has(turn.tick)) limit.push(indexOf.get(turn.tick));
    }
    const differing = info.differingTicks.filter((t) => indexOf.has(t)).map((t) => indexOf.get(t));
    const ascending = (a, b) => a - b;
    lanes.push({ seat, limit: limit.sort(ascending), differing: differing.sort(ascending) });
  });
  return lanes;
}

function countOf(n, what) {
  return n.toLocaleString("en-US") + " " + what + (n === 1 ? "" : "s");
}

// How a route search ended, in a few words: the badge of the selected hero.
function searchEndText(search) {
  if (search === null) return "no route search";
  const words = {
    direct: () => "direct line clear",
    found: () => "found: " + countOf(search.nodes, "node") + ", " +
      countOf(search.expansions, "expansion"),
    exhausted: () => "exhausted: " + countOf(search.nodes, "node"),
    limit: () => "boxed in: " + countOf(search.nodes, "node") + ", limit",
  };
  let text = words[search.end] ? words[search.end]() :
    search.end + ": " + countOf(search.nodes, "node");
  if (search.tree && search.tree.drawn < search.nodes) {
    text += " (drawn " + search.tree.drawn.toLocaleString("en-US") + " of " +
      search.nodes.toLocaleString("en-US") + ")";
  }
  return text;
}

// The label of the arrow to the chosen rival: the step, and the close-range action if any.
function stepLabel(hero) {
  return hero.step + (hero.close ? " + " + hero.close : "");
}

const STEP_WORDS = {
  travel: "travels to the centre",
  home: "carries its token home",
  intercept: "runs straight at a rival",
  chase: "chases a rival along waypoints",
  run: "runs straight at a rival, no route search",
};

const CLOSE_WORDS = {
  strike: "in close range: strikes",
  skill: "in close range: uses its skill",
};
