// What the agents themselves left in the replay, beside the play: each seat's think times (the
// time from each state sent to the command that answered it) and the drawings its agent wrote
// on its standard error. Both come from whoever made the replay: a line that cannot be read is
// skipped with a warning, and the match is shown without it.
/* global Replay, Format */
/* exported Agents */
const Agents = (() => {
  "use strict";
  const { ReplayError, need, isNumber } = Replay;

  const SHAPES = Object.freeze({ point: 2, line: 4, circle: 3, text: 2 }); // numbers each takes
  const COLOURS = Object.freeze([
    "red",
    "orange",
    "yellow",
    "green",
    "cyan",
    "blue",
    "purple",
    "white",
  ]);
  const OVER_PERCENT = 80; // a turn over this share of the deadline is counted apart

  const count = (v) => Number.isInteger(v) && v >= 0;

  function readFigures(f) {
    need(f && typeof f === "object", '"figures"', f);
    for (const key of ["turns", "median_us", "p99_us", "max_us", "over_80"]) {
      need(count(f[key]), '"figures".' + key, f[key]);
    }
    return {
      turns: f.turns,
      medianUs: f.median_us,
      p99Us: f.p99_us,
      maxUs: f.max_us,
      over: f.over_80,
    };
  }

  function readThink(obj) {
    need(count(obj.deadline_us) && obj.deadline_us > 0, '"deadline_us"', obj.deadline_us);
    need(Array.isArray(obj.times), '"times"', obj.times);
    const byTick = new Map();
    obj.times.forEach((t, k) => {
      const what = "times[" + k + "]";
      need(Array.isArray(t) && t.length === 2 && count(t[0]) && count(t[1]), what, t);
      need(!byTick.has(t[0]), what + " (a second time for tick " + t[0] + ")", t);
      byTick.set(t[0], t[1]);
    });
    return { deadlineUs: obj.deadline_us, figures: readFigures(obj.figures), byTick };
  }

  // [tick, shape, colour, numbers..., text]; a number may be null (not finite), which the arena
  // places as it places any such point.
  function readDrawing(d, what) {
    need(Array.isArray(d) && d.length >= 4, what, d);
    const [tick, shape, colour] = d;
    need(count(tick), what + "[0]", tick);
    need(typeof shape === "string" && Object.hasOwn(SHAPES, shape), what + "[1]", shape);
    need(COLOURS.includes(colour), what + "[2]", colour);
    const n = SHAPES[shape];
    need(d.length === 4 + n, what, d);
    const numbers = d.slice(3, 3 + n);
    numbers.forEach((v, k) => need(v === null || isNumber(v), what + "[" + (3 + k) + "]", v));
    const text = d[3 + n];
    need(typeof text === "string", what + "[" + (3 + n) + "]", text);
    return { tick, shape, colour, numbers, text };
  }

  function readThinned(t) {
    need(t && typeof t === "object", '"thinned"', t);
    need(count(t.dropped), '"thinned".dropped', t.dropped);
    need(isNumber(t.budget_mb) && t.budget_mb > 0, '"thinned".budget_mb', t.budget_mb);
    return { dropped: t.dropped, budgetMb: t.budget_mb };
  }

  function readDrawings(obj) {
    const counts = {};
    for (const key of ["kept", "refused", "malformed", "dropped"]) {
      need(count(obj[key]), '"' + key + '"', obj[key]);
      counts[key] = obj[key];
    }
    need(Array.isArray(obj.drawings), '"drawings"', obj.drawings);
    const byTick = new Map();
    obj.drawings.forEach((d, k) => {
      const drawing = readDrawing(d, "drawings[" + k + "]");
      if (!byTick.has(drawing.tick)) byTick.set(drawing.tick, []);
      byTick.get(drawing.tick).push(drawing);
    });
    const thinned = obj.thinned === undefined ? null : readThinned(obj.thinned);
    return { counts, byTick, shown: obj.drawings.length, thinned };
  }

  const READERS = Object.freeze({ think: readThink, drawings: readDrawings });

  // Returns {think, drawings, problems}: `think[s]` and `drawings[s]` are null for a seat whose
  // line the replay lacks (a replay from before them, or an agent that drew nothing), and
  // `problems` names the lines skipped.
  function read(replay) {
    const agents = { think: [null, null], drawings: [null, null], problems: [] };
    for (const { n, obj } of replay.others) {
      if (!Object.hasOwn(READERS, obj.type)) continue;
      try {
        need(obj.seat === 0 || obj.seat === 1, '"seat"', obj.seat);
        need(agents[obj.type][obj.seat] === null, '"seat" (a second line for it)', obj.seat);
        agents[obj.type][obj.seat] = READERS[obj.type](obj);
      } catch (e) {
        if (!(e instanceof ReplayError)) throw e;
        agents.problems.push("line " + n + " (" + obj.type + "): " + e.message);
      }
    }
    return agents;
  }

  function anyThink(agents) {
    return agents.think.some((t) => t !== null);
  }

  // The warning for the page's banner, or "" when every line could be read.
  function problemText(agents) {
    const p = agents.problems;
    if (p.length === 0) return "";
    const lines = p.length === 1 ? "line" : "lines";
    return `Skipped ${p.length} ${lines} of the agents' think times and drawings (${p.join("; ")}).`;
  }

  // A time as a person reads it: microseconds under a millisecond, milliseconds above.
  function timeText(us) {
    if (us < 1000) return us + " \u00b5s";
    return (us / 1000).toFixed(us < 10000 ? 2 : 1) + " ms";
  }

  // The seat's time at `tick`, in words, or null when no command answered that tick's state.
  function tickTimeText(think, tick) {
    if (!think.byTick.has(tick)) return null;
    const us = think.byTick.get(tick);
    const deadline = think.deadlineUs;
    if (us > deadline) return timeText(us) + ", past the " + timeText(deadline) + " deadline";
    if (us * 100 > deadline * OVER_PERCENT) {
      return (
        timeText(us) + ", over " + OVER_PERCENT + " % of the " + timeText(deadline) + " deadline"
      );
    }
    return timeText(us);
  }

  function figuresText(think) {
    const f = think.figures;
    return (
      Format.count(f.turns, "turn") +
      ": median " +
      timeText(f.medianUs) +
      ", 99 % " +
      timeText(f.p99Us) +
      ", largest " +
      timeText(f.maxUs) +
      ", " +
      f.over +
      " over " +
      OVER_PERCENT +
      " % of the deadline"
    );
  }

  // What came of the seat's drawing lines, and why the page may show fewer than were kept.
  function drawingsText(drawings) {
    const c = drawings.counts;
    let text = `${c.kept} kept, ${c.refused} for ticks not sent, ${c.malformed} malformed, ${c.dropped} past the limits`;
    const t = drawings.thinned;
    if (t !== null) {
      const budget = t.budgetMb.toLocaleString("en-US");
      text += `; ${Format.count(t.dropped, "drawing")} left out to keep this page within ${budget} MB`;
    }
    return text;
  }

  return Object.freeze({
    COLOURS,
    OVER_PERCENT,
    read,
    anyThink,
    problemText,
    timeText,
    tickTimeText,
    figuresText,
    drawingsText,
  });
})();
