// Starts the viewer: reads the replay and the explanations embedded in the page, builds the
// page's parts, wires the controls, and offers the read-only hook `window.tamoViewer` that
// tools and tests use to ask what the page shows. It defines no name of its own.
/* global Dom, Format, Replay, Explain, Agents, Arena, Panels, State, Playback, View, Controls */
(() => {
  "use strict";
  const { byId } = Dom;

  function showFatal(message) {
    document.body.classList.add("failed");
    byId("fatal-message").textContent = message;
    byId("fatal").hidden = false;
    window.tamoViewer = Object.freeze({ state: () => ({ error: message }) });
  }

  // The replay and its explanations, or null when the replay cannot be shown at all.
  function readPage() {
    let replay;
    try {
      replay = Replay.readEmbedded();
    } catch (e) {
      if (!(e instanceof Replay.ReplayError)) throw e;
      showFatal(e.message);
      return null;
    }
    const explain = Explain.readEmbedded();
    const events = Panels.flattenEvents(replay.ticks);
    const agents = Agents.read(replay);
    const drawn = agents.drawings.map((d) => d !== null);
    return { replay, explain, explained: Explain.any(explain), events, agents, drawn };
  }

  function showWarnings({ replay, explain, agents }) {
    const warnings = [];
    const { ticks, problem } = replay;
    if (problem) {
      const range = ticks[0].tick + " to " + ticks[ticks.length - 1].tick;
      const count = Format.count(ticks.length, "readable tick");
      warnings.push(`This replay is incomplete: ${problem} Showing the ${count} (${range}).`);
    }
    if (Explain.problemText(explain)) warnings.push(Explain.problemText(explain));
    if (Agents.problemText(agents)) warnings.push(Agents.problemText(agents));
    if (warnings.length === 0) return;
    byId("banner").textContent = warnings.join(" ");
    byId("banner").hidden = false;
  }

  function exposeState({ data, state, view }) {
    const { overlay } = view;
    const shown = () =>
      overlay.shown && {
        ...overlay.shown,
        routeEnd: overlay.shown.routeEnd && overlay.shown.routeEnd.slice(),
      };
    window.tamoViewer = Object.freeze({
      state: () => ({
        index: state.index,
        tick: data.replay.ticks[state.index].tick,
        count: state.count,
        playing: state.playing,
        speed: state.speed,
        zoom: Arena.zoomLevel(view.arena),
        selected: state.selected.slice(),
        problem: data.replay.problem,
        explained: data.explain.seats.map((s) => s !== null),
        explainProblems: Explain.problems(data.explain),
        routes: state.routes,
        routesShown: overlay.routesShown,
        // What the overlay draws for the selected hero at the shown tick, or null.
        explanation: shown(),
        drawingsOn: state.drawings.slice(),
        // The drawings each seat's layer shows at the shown tick (0 for a layer turned off).
        drawingsShown: view.drawings.shown.slice(),
        agentProblems: data.agents.problems.slice(),
      }),
    });
  }

  function start() {
    const data = readPage();
    if (data === null) return;
    showWarnings(data);
    const app = { data, state: State.create(data.replay.ticks.length), view: null };
    app.render = () => View.render(app.view, app.data, app.state);
    const actions = Controls.actions(app, Playback.create(app.state, app.render));
    app.view = View.build(data, actions);
    Controls.wire(app, actions);
    exposeState(app);
    app.render();
    // Marks the first frame on screen (after the paint that follows this task), for load timing.
    requestAnimationFrame(() => setTimeout(() => performance.mark("tamo-first-frame"), 0));
  }

  try {
    start();
  } catch (e) {
    showFatal("The viewer failed: " + (e && e.message ? e.message : String(e)));
    throw e;
  }
})();
