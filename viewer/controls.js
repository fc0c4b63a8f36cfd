// What a person can do, and the buttons, inputs and keys that do it: each action changes the
// state (see State and Playback) and redraws the page.
/* global Dom, State, View, Arena, Strip */
/* exported Controls */
const Controls = (() => {
  "use strict";
  const { byId, el } = Dom;

  const ZOOM_STEP = 1.4;

  // `app`: {data, state, view, render}; `app.view` may be made after the actions, which only
  // reach it when they run.
  function actions(app, playback) {
    const { state } = app;
    // The action that makes the change and then redraws the page.
    function redraw(change) {
      return (...args) => {
        change(...args);
        app.render();
      };
    }
    const stepBy = redraw((n) => {
      playback.setPlaying(false);
      State.seek(state, state.index + n);
    });
    return Object.freeze({
      seek: redraw((index) => State.seek(state, index)),
      stepBy,
      toStart: () => stepBy(-state.count),
      toEnd: () => stepBy(state.count),
      togglePlay: () => playback.setPlaying(!state.playing),
      select: redraw((seat, i) => State.select(state, seat, i)),
      clearSelection: redraw(() => State.clearSelection(state)),
      hover: (seat, i, ev) => {
        State.hover(state, seat, i, ev);
        View.showHover(app.data, state);
      },
      setSpeed: redraw((speed) => State.setSpeed(state, speed)),
      changeSpeed: redraw((steps) => State.changeSpeed(state, steps)),
      setTrail: redraw((ticks) => State.setTrail(state, ticks)),
      toggleTrail: redraw(() => State.toggleTrail(state)),
      toggleRoutes: redraw(() => State.toggleRoutes(state, app.data.explained)),
      toggleDrawings: redraw((seat) => State.toggleDrawings(state, seat, app.data.drawn)),
      zoomBy: redraw((factor) => Arena.zoomAt(app.view.arena, factor)),
      zoomFit: redraw(() => Arena.fit(app.view.arena)),
      redraw: () => app.render(),
    });
  }

  function wire(app, act) {
    wireButtons(act);
    wireInputs(app.state, act);
    wireKeys(app.data.explained, act);
    wireDrawings(app.data.drawn, act);
    wireView(app, act);
  }

  function wireButtons(act) {
    const click = (id, action) => byId(id).addEventListener("click", () => action());
    click("play", act.togglePlay);
    click("step-back", () => act.stepBy(-1));
    click("step-forward", () => act.stepBy(1));
    click("to-start", act.toStart);
    click("to-end", act.toEnd);
    click("zoom-in", () => act.zoomBy(1 / ZOOM_STEP));
    click("zoom-out", () => act.zoomBy(ZOOM_STEP));
    click("zoom-fit", act.zoomFit);
    click("routes", act.toggleRoutes);
  }

  function wireInputs(state, act) {
    const slider = byId("tick-slider");
    slider.min = 0;
    slider.max = state.count - 1;
    slider.step = 1;
    slider.addEventListener("input", () => act.seek(Number(slider.value)));

    const speed = byId("speed");
    for (const s of State.SPEEDS) el("option", "", s + " ticks/s", speed).value = s;
    speed.addEventListener("change", () => act.setSpeed(Number(speed.value)));

    const trail = byId("trail");
    for (const t of State.TRAIL_CHOICES) {
      el("option", "", t === 0 ? "no trails" : "trails " + t, trail).value = t;
    }
    trail.addEventListener("change", () => act.setTrail(Number(trail.value)));

    byId("event-log").addEventListener("click", (ev) => {
      const li = ev.target.closest("li[data-index]");
      if (li) act.seek(Number(li.dataset.index));
    });
  }

  function wireKeys(explained, act) {
    const keys = {
      " ": act.togglePlay,
      ArrowRight: (big) => act.stepBy(big),
      ArrowLeft: (big) => act.stepBy(-big),
      ArrowUp: () => act.changeSpeed(1),
      ArrowDown: () => act.changeSpeed(-1),
      Home: act.toStart,
      End: act.toEnd,
      "+": () => act.zoomBy(1 / ZOOM_STEP),
      "=": () => act.zoomBy(1 / ZOOM_STEP),
      "-": () => act.zoomBy(ZOOM_STEP),
      0: act.zoomFit,
      t: act.toggleTrail,
      r: explained ? act.toggleRoutes : undefined,
      Escape: act.clearSelection,
    };
    document.addEventListener("keydown", (ev) => {
      if (ev.ctrlKey || ev.metaKey || ev.altKey) return;
      // A focused list takes its own arrow keys.
      if (ev.target instanceof HTMLSelectElement && ev.key.startsWith("Arrow")) return;
      const key = Object.hasOwn(keys, ev.key) ? keys[ev.key] : undefined;
      if (!key) return;
      ev.preventDefault();
      key(ev.shiftKey ? 10 : 1);
    });
  }

  // A button per seat that drew, and `d` for all of them.
  function wireDrawings(drawn, act) {
    drawn.forEach((d, seat) => {
      if (d) byId("drawings" + seat).addEventListener("click", () => act.toggleDrawings(seat));
    });
    if (!drawn.some(Boolean)) return;
    document.addEventListener("keydown", (ev) => {
      if (ev.key !== "d" || ev.ctrlKey || ev.metaKey || ev.altKey) return;
      ev.preventDefault();
      act.toggleDrawings(-1);
    });
  }

  // The arena zooms on its own (wheel, double click); the readout of the zoom follows. The
  // strip is drawn to its width.
  function wireView(app, act) {
    const arena = byId("arena");
    arena.addEventListener("wheel", act.redraw);
    arena.addEventListener("dblclick", act.redraw);
    const strip = byId("strip");
    new ResizeObserver(() => Strip.draw(app.view.strip, app.state.index)).observe(strip);
  }

  return Object.freeze({ actions, wire });
})();
