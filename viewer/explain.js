// Reading the explanations (explain.jsonl): for each explained seat, what its tactic chose for
// each hero at each answered tick and how the hero's route search ended. The page carries
// them as a second base64 block beside the replay. A damaged line is skipped with a warning;
// it never keeps the replay from being shown. Also the words the page uses for them.
/* global Replay, Format */
/* exported Explain */
const Explain = (() => {
  "use strict";
  const { ReplayError, need, isNumber, isPoint, pointList } = Replay;

  const PROBLEMS_NAMED = 3; // skipped lines named in the warning; the rest are counted

  const STEP_WORDS = Object.freeze({
    travel: "travels to the centre",
    home: "carries its token home",
    intercept: "runs straight at a rival",
    chase: "chases a rival along waypoints",
    run: "runs straight at a rival, no route search",
  });

  const CLOSE_WORDS = Object.freeze({
    strike: "in close range: strikes",
    skill: "in close range: uses its skill",
  });

  function readTree(t, what, blockerCount) {
    need(t && typeof t === "object", what, t);
    const n = t.drawn;
    need(Number.isInteger(n) && n >= 1, what + ".drawn", n);
    need(Array.isArray(t.points) && t.points.length === 2 * n, what + ".points", t.points);
    need(Array.isArray(t.parents) && t.parents.length === n, what + ".parents", t.parents);
    need(Array.isArray(t.met) && t.met.length === n, what + ".met", t.met);
    // A coordinate may be null (not finite) or far off; the overlay still places it.
    // Node 0 is the goal; every other node's parent is drawn, and stored before it.
    need(t.parents[0] === -1, what + ".parents[0]", t.parents[0]);
    for (let k = 1; k < n; k++) {
      const p = t.parents[k];
      need(Number.isInteger(p) && p >= 0 && p < k, what + ".parents[" + k + "]", p);
    }
    t.met.forEach((m, k) =>
      need(Number.isInteger(m) && m >= -1 && m < blockerCount, what + ".met[" + k + "]", m),
    );
    return { drawn: n, points: t.points, parents: t.parents, met: t.met };
  }

  function readSearch(s, what) {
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
      tree: hasTree ? readTree(s.tree, what + ".tree", blockers.length) : null,
    };
  }

  function readHero(h, what) {
    need(h && typeof h === "object", what, h);
    need(typeof h.step === "string", what + ".step", h.step);
    need(Number.isInteger(h.rival) && h.rival >= -1, what + ".rival", h.rival);
    const close = h.close === null || h.close === undefined || typeof h.close === "string";
    need(close, what + ".close", h.close);
    need(Number.isInteger(h.held_with) && h.held_with >= -1, what + ".held_with", h.held_with);
    need(h.goal === null || h.goal === undefined || isPoint(h.goal), what + ".goal", h.goal);
    const hasSearch = h.search !== undefined && h.search !== null;
    return {
      step: h.step,
      rival: h.rival,
      close: typeof h.close === "string" ? h.close : null,
      heldWith: h.held_with,
      goal: isPoint(h.goal) ? h.goal : null,
      search: hasSearch ? readSearch(h.search, what + ".search") : null,
    };
  }

  // The node cap the page's size budget forced on the seat's search trees, when it did.
  function readThinned(t) {
    need(t && typeof t === "object", '"thinned"', t);
    need(Number.isInteger(t.tree_cap) && t.tree_cap >= 0, '"thinned".tree_cap', t.tree_cap);
    need(isNumber(t.budget_mb) && t.budget_mb > 0, '"thinned".budget_mb', t.budget_mb);
    return { treeCap: t.tree_cap, budgetMb: t.budget_mb };
  }

  function readSeat(obj) {
    need(obj.seat === 0 || obj.seat === 1, '"seat"', obj.seat);
    const differing = obj.differing_ticks === undefined ? [] : obj.differing_ticks;
    need(Array.isArray(differing), '"differing_ticks"', differing);
    differing.forEach((t, k) => need(Number.isInteger(t), "differing_ticks[" + k + "]", t));
    const thinned = obj.thinned === undefined || obj.thinned === null;
    return {
      edition: typeof obj.edition === "string" ? obj.edition : "",
      checked: obj.checked === true,
      differingTicks: differing,
      thinned: thinned ? null : readThinned(obj.thinned),
    };
  }

  function readTurn(obj) {
    need(obj.seat === 0 || obj.seat === 1, '"seat"', obj.seat);
    need(Number.isInteger(obj.tick), '"tick"', obj.tick);
    need(Array.isArray(obj.heroes) && obj.heroes.length > 0, '"heroes"', obj.heroes);
    const heroes = obj.heroes.map((h, i) => readHero(h, "heroes[" + i + "]"));
    return {
      seat: obj.seat,
      tick: obj.tick,
      heroes,
      limit: heroes.some((h) => h.search !== null && h.search.end === "limit"),
    };
  }

  function none() {
    return { seats: [null, null], turns: [new Map(), new Map()], problems: [], damaged: "" };
  }

  // Adds one line to `explain`; throws ReplayError naming what is wrong with it.
  function addLine(explain, line, seatLines) {
    let obj;
    try {
      obj = JSON.parse(line);
    } catch {
      throw new ReplayError("it is not valid JSON");
    }
    need(obj && typeof obj === "object", "the line", obj);
    if (obj.type === "seat") {
      const seat = readSeat(obj);
      need(!seatLines.has(obj.seat), '"seat" (a second line for it)', obj.seat);
      seatLines.add(obj.seat);
      explain.seats[obj.seat] = seat;
    } else if (obj.type === "turn") {
      const turn = readTurn(obj);
      const turns = explain.turns[turn.seat];
      need(!turns.has(turn.tick), '"tick" (a second turn for it)', turn.tick);
      // A damaged seat line must not hide the turns after it.
      if (explain.seats[turn.seat] === null) {
        const unknown = { edition: "", checked: false, differingTicks: [], thinned: null };
        explain.seats[turn.seat] = unknown;
      }
      turns.set(turn.tick, turn);
    }
    // Other line types come from later versions of the format and are skipped.
  }

  // Returns {seats, turns, problems, damaged}: `seats[s]` is null for a seat that is not
  // explained, `turns[s]` maps a tick to its turn, `problems` names the lines that were skipped.
  // `damaged` says why the whole block could not be read (see readEmbedded).
  function parse(text) {
    const explain = none();
    const seatLines = new Set();
    text.split("\n").forEach((line, k) => {
      if (line.trim() === "") return;
      try {
        addLine(explain, line, seatLines);
      } catch (e) {
        if (!(e instanceof ReplayError)) throw e;
        explain.problems.push("line " + (k + 1) + ": " + e.message);
      }
    });
    return explain;
  }

  // The page's explanations; a block that cannot be decoded counts as none, with a problem.
  function readEmbedded() {
    try {
      return parse(Replay.decodeEmbedded("explain-data", "block of explanations"));
    } catch (e) {
      if (!(e instanceof ReplayError)) throw e;
      const explain = none();
      explain.damaged = e.message + " The replay is shown without explanations.";
      return explain;
    }
  }

  function any(explain) {
    return explain.seats.some((s) => s !== null);
  }

  // Every line that was skipped, or the reason the whole block was.
  function problems(explain) {
    return (explain.damaged ? [explain.damaged] : []).concat(explain.problems);
  }

  // The warning for the page's banner, or "" when every line could be read.
  function problemText(explain) {
    if (explain.damaged) return explain.damaged;
    const p = explain.problems;
    if (p.length === 0) return "";
    const more = p.length > PROBLEMS_NAMED ? "; and " + (p.length - PROBLEMS_NAMED) + " more" : "";
    const lines = p.length === 1 ? "line" : "lines";
    const named = p.slice(0, PROBLEMS_NAMED).join("; ");
    return `Skipped ${p.length} explanation ${lines} that cannot be read (${named}${more}).`;
  }

  // The explanation of one hero at one tick, or null when its seat has no turn there.
  function heroAt(explain, seat, tick, hero) {
    const turns = explain.turns[seat];
    const turn = turns ? turns.get(tick) : undefined;
    return turn && turn.heroes[hero] ? turn.heroes[hero] : null;
  }

  // For the score strip: per explained seat, the indices of the shown ticks at which a route
  // search hit its node limit, and of those whose sent command differs from the recomputed one.
  function lanes(explain, ticks) {
    const indexOf = new Map(ticks.map((t, k) => [t.tick, k]));
    const shown = (tickList) =>
      tickList
        .filter((t) => indexOf.has(t))
        .map((t) => indexOf.get(t))
        .sort((a, b) => a - b);
    const result = [];
    explain.seats.forEach((info, seat) => {
      if (info === null) return;
      const atLimit = [...explain.turns[seat].values()].filter((t) => t.limit).map((t) => t.tick);
      result.push({ seat, limit: shown(atLimit), differing: shown(info.differingTicks) });
    });
    return result;
  }

  // How a route search ended, in a few words: the badge of the selected hero.
  function searchEndText(search) {
    if (search === null) return "no route search";
    const nodes = Format.count(search.nodes, "node");
    const words = {
      direct: () => "direct line clear",
      found: () => "found: " + nodes + ", " + Format.count(search.expansions, "expansion"),
      exhausted: () => "exhausted: " + nodes,
      limit: () => "boxed in: " + nodes + ", limit",
    };
    let text = Object.hasOwn(words, search.end) ? words[search.end]() : search.end + ": " + nodes;
    if (search.tree && search.tree.drawn < search.nodes) {
      const [drawn, all] = [search.tree.drawn, search.nodes].map(Format.grouped);
      text += ` (drawn ${drawn} of ${all})`;
    }
    return text;
  }

  // Why a seat's trees hold fewer nodes than usual, or "" when they were not thinned.
  function thinnedText(info) {
    const t = info.thinned;
    if (t === null) return "";
    const budget = "to keep this page within " + Format.grouped(t.budgetMb) + " MB";
    if (t.treeCap === 0) return "search trees left out " + budget;
    return "search trees thinned to " + Format.count(t.treeCap, "node") + " per tree " + budget;
  }

  // The label of the arrow to the chosen rival: the step, and the close-range action if any.
  function stepLabel(hero) {
    return hero.step + (hero.close ? " + " + hero.close : "");
  }

  // The step and the close-range action in words, for the "Why" panel.
  function stepText(hero) {
    const step = Object.hasOwn(STEP_WORDS, hero.step) ? ": " + STEP_WORDS[hero.step] : "";
    const close = Object.hasOwn(CLOSE_WORDS, hero.close) ? CLOSE_WORDS[hero.close] : hero.close;
    return hero.step + step + (hero.close ? "; " + close : "");
  }

  return Object.freeze({
    readEmbedded,
    any,
    problems,
    problemText,
    heroAt,
    lanes,
    searchEndText,
    thinnedText,
    stepLabel,
    stepText,
  });
})();
