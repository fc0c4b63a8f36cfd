// The page's parts for one replay, and drawing them for the viewer's state: the arena with
// its overlay, the controls' readouts and the panels. Drawing reads the state and changes
// only the page.
/* global Dom, Arena, Overlay, Strip, Panels, Legend, Explain, Timing, Drawings */
/* exported View */
const View = (() => {
  "use strict";
  const { byId } = Dom;

  // `data`: {replay, explain, explained, events, agents, drawn}; `actions` answer what a person
  // does on the arena, the strip, the think track and the hero table (see Controls).
  function build(data, actions) {
    const { header, ticks, result } = data.replay;
    const handlers = { hover: actions.hover, select: actions.select };
    const arena = Arena.build(byId("arena"), header, handlers);
    const lanes = Explain.lanes(data.explain, ticks);
    const view = {
      arena,
      overlay: Overlay.build(arena),
      strip: Strip.build(byId("strip"), ticks, lanes, actions.seek),
      heroRows: Panels.buildHeroTable(byId("hero-table"), header, actions.select),
      timing: Timing.build(byId("think-track"), ticks, data.agents, header, actions.seek),
      drawings: Drawings.build(arena, data.agents),
    };
    Panels.renderTeams(header, result);
    Panels.renderResult(byId("result-panel"), byId("result-table"), header, result);
    Legend.render(byId("legend"), header, data.explained);
    byId("routes").hidden = !data.explained;
    for (const e of document.querySelectorAll(".explain-only")) e.hidden = !data.explained;
    for (const e of document.querySelectorAll(".drawings-only"))
      e.hidden = !data.drawn.some(Boolean);
    byId("tick-last").textContent = ticks[ticks.length - 1].tick;
    Strip.draw(view.strip, 0);
    Timing.draw(view.timing);
    Panels.buildAgents(byId("agents-panel"), header, data.agents);
    data.drawn.forEach((drawn, seat) => {
      const button = byId("drawings" + seat);
      button.hidden = !drawn;
      button.title = header.teams[seat].name + "'s drawings (d: every seat's)";
    });
    return view;
  }

  function render(view, data, state) {
    renderStage(view, data, state);
    renderControls(data, state);
    renderPanels(view, data, state);
  }

  function renderStage(view, data, state) {
    const frame = data.replay.ticks[state.index];
    const shown = { selected: state.selected, trailTicks: state.trail };
    Arena.draw(view.arena, data.replay.ticks, state.index, shown);
    const options = { selected: state.selected, allRoutes: state.routes };
    Overlay.draw(view.overlay, data.explain, frame, options);
    Drawings.draw(view.drawings, data.agents, frame.tick, state.drawings);
    Strip.moveCursor(view.strip, state.index);
    Timing.moveCursor(view.timing, state.index);
    byId("zoom-level").textContent = Math.round(Arena.zoomLevel(view.arena) * 100) + "%";
  }

  function renderControls(data, state) {
    const tick = data.replay.ticks[state.index].tick;
    byId("tick-slider").value = state.index;
    byId("tick-now").textContent = tick;
    document.body.dataset.tick = tick;
    document.body.dataset.index = state.index;
    byId("play").classList.toggle("playing", state.playing);
    byId("speed").value = state.speed;
    byId("trail").value = state.trail;
    const routes = byId("routes");
    routes.classList.toggle("on", state.routes);
    routes.setAttribute("aria-pressed", String(state.routes));
    state.drawings.forEach((on, seat) => {
      const button = byId("drawings" + seat);
      button.classList.toggle("on", on);
      button.setAttribute("aria-pressed", String(on));
    });
  }

  function renderPanels(view, data, state) {
    const { header } = data.replay;
    const frame = data.replay.ticks[state.index];
    Panels.renderScore(data.replay, state.index);
    Panels.renderDeadlines(header, frame);
    Panels.updateHeroTable(view.heroRows, frame, state.selected);
    Panels.renderSelected(header, frame, state.selected);
    Panels.renderWhy(header, data.explain, frame, state.selected);
    Panels.renderEventLog(byId("event-log"), header, data.events, state.index);
    Panels.renderAgents(byId("agents-panel"), data.agents, frame.tick, state.drawings);
    showHover(data, state);
  }

  // The hover card alone: it follows the pointer between renders.
  function showHover(data, state) {
    const frame = data.replay.ticks[state.index];
    Panels.showHoverCard(byId("hover-card"), data.replay.header, frame, state.hover);
  }

  return Object.freeze({ build, render, showHover });
})();
