"use strict";
// Playback: the shown tick, play and pause, speed, trails, the routes toggle, keyboard, and
// the read-only hook `window.tamoViewer` that tools and tests use to ask what the page shows.

const SPEEDS = [1, 2, 5, 10, 20, 40, 80];   // ticks per second
const DEFAULT_SPEED = 10;
const TRAIL_CHOICES = [0, 10, 30, 100];
const DEFAULT_TRAIL = 30;

function showFatal(message) {
  document.body.classList.add("failed");
  document.getElementById("fatal-message").textContent = message;
  document.getElementById("fatal").hidden = false;
  window.tamoViewer = Object.freeze({ state: () => ({ error: message }) });
}

function startViewer() {
  let replay;
  try {
    replay = parseReplay(decodeEmbeddedReplay());
  } catch (e) {
    if (!(e instanceof ReplayError)) throw e;
    showFatal(e.message);
    return;
  }
  const { header, ticks } = replay;
  const explain = readEmbeddedExplanations();
  const explained = hasExplanations(explain);
  const $ = (id) => document.getElementById(id);
  const allEvents = flattenEvents(ticks);
  const state = {
    index: 0, playing: false, speed: DEFAULT_SPEED, trail: DEFAULT_TRAIL, selected: [-1, -1],
    hover: null, routes: false,
  };

  const warnings = [];
  if (replay.problem) {
    warnings.push("This replay is incomplete: " + replay.problem +
      " Showing the " + ticks.length + " readable tick" + (ticks.length === 1 ? "" : "s") +
      " (" + ticks[0].tick + " to " + ticks[ticks.length - 1].tick + ").");
  }
  if (explainProblemText(explain)) warnings.push(explainProblemText(explain));
  if (warnings.length) {
    $("banner").textContent = warnings.join(" ");
    $("banner").hidden = false;
  }

  const select = (seat, i) => {
    state.selected = state.selected[0] === seat && state.selected[1] === i ? [-1, -1] : [seat, i];
    render();
  };
  const card = $("hover-card");
  const arena = buildArena($("arena"), header, {
    hover: (seat, i, ev) => {
      state.hover = seat < 0 ? null : { seat, i, ev };
      showHoverCard(card, header, ticks[state.index], seat, i, ev);
    },
    select,
  });
  const overlay = buildOverlay(arena);
  const strip = buildStrip($("strip"), ticks, explainLanes(explain, ticks), (i) => seek(i));
  const heroRows = buildHeroTable($("hero-table"), header, select);
  renderTeams(header, replay.result);
  renderResult($("result-panel"), $("result-table"), header, replay.result);
  renderLegend($("legend"), explained);

  $("event-log").addEventListener("click", (ev) => {
    const li = ev.target.closest("li[data-index]");
    if (li) seek(Number(li.dataset.index));
  });

  const slider = $("tick-slider");
  slider.min = 0;
  slider.max = ticks.length - 1;
  slider.step = 1;
  slider.addEventListener("input", () => seek(Number(slider.value)));

  const speedSelect = $("speed");
  for (const s of SPEEDS) {
    const o = el("option", "", s + " ticks/s", speedSelect);
    o.value = s;
  }
  speedSelect.value = state.speed;
  speedSelect.addEventListener("change", () => { state.speed = Number(speedSelect.value); });

  const trailSelect = $("trail");
  for (const t of TRAIL_CHOICES) {
    const o = el("option", "", t === 0 ? "no trails" : "trails " + t, trailSelect);
    o.value = t;
  }
  trailSelect.value = state.trail;
  trailSelect.addEventListener("change", () => { state.trail = Number(trailSelect.value); render(); });

  const routesButton = $("routes");
  routesButton.hidden = !explained;
  for (const e of document.querySelectorAll(".explain-only")) e.hidden = !explained;
  const toggleRoutes = () => { state.routes = explained && !state.routes; render(); };
  routesButton.addEventListener("click", toggleRoutes);

  function render() {
    const frame = ticks[state.index];
    drawArena(arena, ticks, state.index, { selected: state.selected, trailTicks: state.trail });
    drawOverlay(overlay, explain, frame, { selected: state.selected, allRoutes: state.routes });
    slider.value = state.index;
    $("tick-now").textContent = frame.tick;
    $("tick-last").textContent = ticks[ticks.length - 1].tick;
    document.body.dataset.tick = frame.tick;
    document.body.dataset.index = state.index;
    renderScore(frame, replay, state.index);
    updateHeroTable(heroRows, frame, state.selected);
    renderSelected(header, frame, state.selected);
    renderWhy(header, explain, frame, state.selected);
    renderEventLog($("event-log"), header, allEvents, state.index);
    moveStripCursor(strip, state.index);
    $("answered").textContent = frame.teams.every((t) => t.answered) ? "" :
      frame.teams.map((t, s) => (t.answered ? "" : header.teams[s].name + " missed the deadline")).filter(Boolean).join(", ");
    if (state.hover) showHoverCard(card, header, frame, state.hover.seat, state.hover.i, state.hover.ev);
    $("play").classList.toggle("playing", state.playing);
    routesButton.classList.toggle("on", state.routes);
    routesButton.setAttribute("aria-pressed", String(state.routes));
    $("zoom-level").textContent = Math.round(zoomLevel(arena) * 100) + "%";
  }

  function seek(i) {
    state.index = Math.min(Math.max(Math.round(i), 0), ticks.length - 1);
    render();
  }

  let lastTime = 0;
  let carry = 0;
  function frameLoop(now) {
    if (!state.playing) return;
    carry += ((now - lastTime) / 1000) * state.speed;
    lastTime = now;
    const steps = Math.floor(carry);
    if (steps > 0) {
      carry -= steps;
      seek(state.index + steps);
      if (state.index === ticks.length - 1) {
        setPlaying(false);
        return;
      }
    }
    requestAnimationFrame(frameLoop);
  }
  function setPlaying(on) {
    if (on && state.index === ticks.length - 1) state.index = 0;
    state.playing = on;
    if (on) {
      lastTime = performance.now();
      carry = 0;
      requestAnimationFrame(frameLoop);
    }
    render();
  }

  const stepBy = (n) => { setPlaying(false); seek(state.index + n); };
  const changeSpeed = (d) => {
    const k = Math.min(Math.max(SPEEDS.indexOf(state.speed) + d, 0), SPEEDS.length - 1);
    state.speed = SPEEDS[k];
    speedSelect.value = state.speed;
  };
  const zoomBy = (f) => { zoomAt(arena, f); render(); };

  $("play").addEventListener("click", () => setPlaying(!state.playing));
  $("step-back").addEventListener("click", () => stepBy(-1));
  $("step-forward").addEventListener("click", () => stepBy(1));
  $("to-start").addEventListener("click", () => stepBy(-ticks.length));
  $("to-end").addEventListener("click", () => stepBy(ticks.length));
  $("zoom-in").addEventListener("click", () => zoomBy(1 / 1.4));
  $("zoom-out").addEventListener("click", () => zoomBy(1.4));
  $("zoom-fit").addEventListener("click", () => { setView(arena, arena.fitView.slice()); render(); });
  $("arena").addEventListener("wheel", () => render());
  $("arena").addEventListener("dblclick", () => render());

  document.addEventListener("keydown", (ev) => {
    if (ev.ctrlKey || ev.metaKey || ev.altKey) return;
    if (ev.target instanceof HTMLSelectElement && ev.key.startsWith("Arrow")) return;
    const big = ev.shiftKey ? 10 : 1;
    const actions = {
      " ": () => setPlaying(!state.playing),
      ArrowRight: () => stepBy(big),
      ArrowLeft: () => stepBy(-big),
      ArrowUp: () => changeSpeed(1),
      ArrowDown: () => changeSpeed(-1),
      Home: () => stepBy(-ticks.length),
      End: () => stepBy(ticks.length),
      "+": () => zoomBy(1 / 1.4),
      "=": () => zoomBy(1 / 1.4),
      "-": () => zoomBy(1.4),
      "0": () => { setView(arena, arena.fitView.slice()); render(); },
      t: () => { state.trail = state.trail ? 0 : DEFAULT_TRAIL; trailSelect.value = state.trail; render(); },
      r: explained ? toggleRoutes : undefined,
      Escape: () => { state.selected = [-1, -1]; render(); },
    };
    const act = actions[ev.key];
    if (!act) return;
    ev.preventDefault();
    act();
  });

  new ResizeObserver(() => drawStrip(strip, state.index)).observe($("strip"));
  drawStrip(strip, state.index);

  window.tamoViewer = Object.freeze({
    state: () => ({
      index: state.index,
      tick: ticks[state.index].tick,
      count: ticks.length,
      playing: state.playing,
      speed: state.speed,
      zoom: zoomLevel(arena),
      selected: state.selected.slice(),
      problem: replay.problem,
      explained: explain.seats.map((s) => s !== null),
      explainProblems: (explain.damaged ? [explain.damaged] : []).concat(explain.problems),
      routes: state.routes,
      routesShown: overlay.routesShown,
      // What the overlay draws for the selected hero at the shown tick, or null.
      explanation: overlay.shown && {
        ...overlay.shown, routeEnd: overlay.shown.routeEnd && overlay.shown.routeEnd.slice(),
      },
    }),
  });
  render();
  // Marks the first frame on screen (after the paint that follows this task), for load timing.
  requestAnimationFrame(() => setTimeout(() => performance.mark("tamo-first-frame"), 0));
}

try {
  startViewer();
} catch (e) {
  showFatal("The viewer failed: " + (e && e.message ? e.message : String(e)));
  throw e;
}
