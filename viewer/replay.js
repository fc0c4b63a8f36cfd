// Reading the replay: the page carries the replay file as base64 (see Embedded); this parses
// it line by line and checks the fields that drawing relies on. A damaged line ends the
// readable part of the replay; whatever came before it can still be watched. The checks are
// shared with the explanations (see Explain).
/* global Rules, Format, Embedded */
/* exported Replay */
const Replay = (() => {
  "use strict";

  class ReplayError extends Error {}

  // The text of one of the page's blocks (see Embedded): `what` names it in the message when
  // it is damaged. A missing or empty block gives "".
  function decodeEmbedded(id, what) {
    const text = Embedded.text(id);
    if (text === null) {
      throw new ReplayError(
        "The page's embedded " + what + " is damaged (it is not valid base64).",
      );
    }
    return text;
  }

  function isNumber(v) {
    return typeof v === "number" && Number.isFinite(v);
  }

  // A point is [x, y]. Its coordinates are numbers, or null for one that was not finite; a
  // stranger's replay may hold anything there, or numbers far beyond the arena, which the page
  // still shows (see Place), so only the pair is checked.
  function isPoint(v) {
    return Array.isArray(v) && v.length === 2;
  }

  function isFinitePoint(v) {
    return isPoint(v) && isNumber(v[0]) && isNumber(v[1]);
  }

  // Each check throws a message naming the field, so the page can say exactly what is wrong.
  function need(ok, what, value) {
    if (!ok) {
      const how = value === undefined ? "missing" : "invalid: " + Format.describe(value);
      throw new ReplayError(what + " is " + how);
    }
  }

  function pointList(v, what) {
    need(Array.isArray(v), what, v);
    v.forEach((p, i) => need(isPoint(p), what + "[" + i + "]", p));
    return v;
  }

  // The game's sizes are a thousand or so; a size that is not positive, or one so large that
  // drawing with it would need numbers the browser cannot read, gives way to the game's.
  const LARGEST_SIZE = 1e6;

  function sizeOr(v, fallback) {
    return isNumber(v) && v > 0 && v <= LARGEST_SIZE ? v : fallback;
  }

  function stringOr(v, fallback) {
    return typeof v === "string" ? v : fallback;
  }

  function readHeader(obj) {
    need(obj && obj.type === "header", 'the header line\'s "type"', obj && obj.type);
    need(Array.isArray(obj.homes) && obj.homes.length === 2, '"homes"', obj.homes);
    pointList(obj.homes, "homes");
    const teams = Array.isArray(obj.teams) ? obj.teams : [];
    return {
      seed: obj.seed,
      hostVersion: stringOr(obj.host_version, ""),
      plannedTicks: obj.ticks,
      turnMs: obj.turn_ms,
      arenaRadius: sizeOr(obj.arena_radius, Rules.ARENA_RADIUS),
      obstacleRadius: sizeOr(obj.obstacle_radius, Rules.OBSTACLE_RADIUS),
      homeRadius: sizeOr(obj.home_radius, Rules.HOME_RADIUS),
      obstacles: pointList(obj.obstacles, '"obstacles"'),
      homes: obj.homes,
      teams: distinctNames([0, 1].map((seat) => readTeam(teams[seat] || {}, seat))),
      from: readFrom(obj.from),
    };
  }

  // A match from a recorded position names that replay's hash and the tick it started at;
  // null for a match from its seed's start, or a "from" the page cannot read.
  function readFrom(from) {
    if (!from || typeof from !== "object" || !Number.isInteger(from.tick)) return null;
    return { replayHash: stringOr(from.replay_hash, ""), tick: from.tick };
  }

  function readTeam(t, seat) {
    const names = Array.isArray(t.hero_names) ? t.hero_names : [];
    const heroNames = [];
    for (let i = 0; i < Rules.HEROES_PER_TEAM; i++) heroNames.push(stringOr(names[i], ""));
    // The organiser's name for the agent when it gave one, the registered name beside it.
    const registered = stringOr(t.team_name, "") || "seat " + seat;
    const label = stringOr(t.label, "");
    return {
      name: label ? label + " (" + registered + ")" : registered,
      heroNames,
      agent: stringOr(t.agent, ""),
      contact: stringOr(t.contact, ""),
      connected: t.connected !== false,
    };
  }

  // Two teams may register the same name (two copies of one agent); the colours then tell
  // them apart in the text as well.
  function distinctNames(teams) {
    if (teams[0].name === teams[1].name) {
      teams[0].name += " (blue)";
      teams[1].name += " (orange)";
    }
    return teams;
  }

  function readHero(h, what) {
    need(h && typeof h === "object", what, h);
    need(isPoint(h.pos), what + ".pos", h.pos);
    return {
      pos: h.pos,
      heading: isFinitePoint(h.heading) ? h.heading : [0, 0],
      homebound: h.homebound === true,
      status: h.status,
      ready: h.ready,
      order: h.order,
      target: isPoint(h.target) ? h.target : null,
      extras: Array.isArray(h.extras) ? h.extras : [],
      linked: isPoint(h.linked) ? h.linked : null,
    };
  }

  function readTick(obj, previousTick) {
    need(Number.isInteger(obj.tick), '"tick"', obj.tick);
    need(
      previousTick === null || obj.tick > previousTick,
      '"tick" (it must follow tick ' + previousTick + ")",
      obj.tick,
    );
    need(Array.isArray(obj.teams) && obj.teams.length === 2, '"teams"', obj.teams);
    const teams = obj.teams.map((t, seat) => {
      const what = "teams[" + seat + "].heroes";
      need(t && Array.isArray(t.heroes) && t.heroes.length > 0, what, t && t.heroes);
      return {
        answered: t.answered !== false,
        heroes: t.heroes.map((h, i) => readHero(h, what + "[" + i + "]")),
      };
    });
    const score = obj.score;
    need(Array.isArray(score) && isNumber(score[0]) && isNumber(score[1]), '"score"', score);
    const events = Array.isArray(obj.events) ? obj.events : [];
    return {
      tick: obj.tick,
      score,
      token: typeof obj.token === "boolean" ? obj.token : null,
      extraPoints:
        obj.extra_points === undefined ? [] : pointList(obj.extra_points, '"extra_points"'),
      teams,
      events: events.filter((e) => e && typeof e.kind === "string"),
    };
  }

  // Returns {header, ticks, result, problem, others}; `problem` says why reading stopped early,
  // naming the line; `others` holds the lines of other types, each {n, obj} with its line
  // number, for the parts of the page that read them (see Agents). Throws ReplayError when not
  // even the header and one tick can be read.
  function parse(text) {
    const lines = text.split("\n");
    if (lines.length && lines[lines.length - 1] === "") lines.pop();
    if (text.trim() === "") throw new ReplayError("The replay file is empty.");

    const parseLine = (n) => {
      try {
        return JSON.parse(lines[n - 1]);
      } catch {
        const cut = n === lines.length && !text.endsWith("\n");
        const where = cut ? " (the file ends in the middle of it)" : "";
        throw new ReplayError("it is not valid JSON" + where);
      }
    };

    let header;
    try {
      header = readHeader(parseLine(1));
    } catch (e) {
      if (!(e instanceof ReplayError)) throw e;
      throw new ReplayError("The replay's header (line 1) cannot be read: " + e.message + ".");
    }

    const ticks = [];
    const others = [];
    let result = null;
    let problem = null;
    for (let n = 2; n <= lines.length && problem === null; n++) {
      if (lines[n - 1].trim() === "") continue;
      try {
        const obj = parseLine(n);
        if (result !== null) throw new ReplayError("it comes after the result line");
        if (obj && obj.type === "tick") {
          ticks.push(readTick(obj, ticks.length ? ticks[ticks.length - 1].tick : null));
        } else if (obj && obj.type === "result") {
          result = obj;
        } else if (obj && typeof obj === "object") {
          // Lines the drawing of the match does not need: read by whoever knows their type,
          // skipped by the rest (later versions of the format add more).
          others.push({ n, obj });
        }
      } catch (e) {
        if (!(e instanceof ReplayError)) throw e;
        problem = "line " + n + " cannot be read: " + e.message + ".";
      }
    }
    if (problem === null && result === null) {
      problem =
        "the replay ends without its result line: the match was cut short or the file is incomplete.";
    }
    if (ticks.length === 0) {
      throw new ReplayError("The replay holds no readable tick" + (problem ? "; " + problem : "."));
    }
    return { header, ticks, result, problem, others };
  }

  // The page's replay; throws ReplayError when it cannot be shown at all.
  function readEmbedded() {
    return parse(decodeEmbedded("replay-data", "replay"));
  }

  return Object.freeze({
    ReplayError,
    decodeEmbedded,
    readEmbedded,
    isNumber,
    isPoint,
    need,
    pointList,
  });
})();
