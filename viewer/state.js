// What the viewer shows and how: the shown tick, play, speed, trails, the selected and the
// hovered hero, the routes toggle, each seat's drawings layer; and the changes to it that the
// controls make. Nothing here touches the page (see View for that).
/* exported State */
const State = (() => {
  "use strict";

  const SPEEDS = Object.freeze([1, 2, 5, 10, 20, 40, 80]); // ticks per second
  const DEFAULT_SPEED = 10;
  const TRAIL_CHOICES = Object.freeze([0, 10, 30, 100]); // ticks of trail behind each hero
  const DEFAULT_TRAIL = 30;
  const NONE = Object.freeze([-1, -1]);

  // The state of a replay of `count` ticks, at its first.
  function create(count) {
    return {
      count,
      index: 0,
      playing: false,
      speed: DEFAULT_SPEED,
      trail: DEFAULT_TRAIL,
      selected: NONE,
      hover: null, // {seat, i, ev}: the hero under the pointer and the pointer's event
      routes: false,
      drawings: [true, true], // each seat's layer of its agent's drawings
    };
  }

  function seek(state, index) {
    state.index = Math.min(Math.max(Math.round(index), 0), state.count - 1);
  }

  function atEnd(state) {
    return state.index === state.count - 1;
  }

  // Selects the hero, or clears the selection when it is already selected (or seat is -1).
  function select(state, seat, i) {
    const again = state.selected[0] === seat && state.selected[1] === i;
    state.selected = again || seat < 0 ? NONE : [seat, i];
  }

  function clearSelection(state) {
    state.selected = NONE;
  }

  function hover(state, seat, i, ev) {
    state.hover = seat < 0 ? null : { seat, i, ev };
  }

  function setSpeed(state, ticksPerSecond) {
    state.speed = ticksPerSecond;
  }

  // One step up (+1) or down (-1) the list of speeds, stopping at its ends.
  function changeSpeed(state, steps) {
    const k = SPEEDS.indexOf(state.speed) + steps;
    state.speed = SPEEDS[Math.min(Math.max(k, 0), SPEEDS.length - 1)];
  }

  function setTrail(state, ticks) {
    state.trail = ticks;
  }

  function toggleTrail(state) {
    state.trail = state.trail ? 0 : DEFAULT_TRAIL;
  }

  // The routes of all explained heroes; only a page with explanations has them.
  function toggleRoutes(state, explained) {
    state.routes = explained && !state.routes;
  }

  // One seat's drawings layer on or off; seat -1 turns every layer in `drawn` (the seats that
  // drew) off when any is on, else on.
  function toggleDrawings(state, seat, drawn) {
    if (seat >= 0) {
      state.drawings[seat] = !state.drawings[seat];
      return;
    }
    const anyOn = drawn.some((d, s) => d && state.drawings[s]);
    state.drawings = state.drawings.map((on, s) => (drawn[s] ? !anyOn : on));
  }

  return Object.freeze({
    SPEEDS,
    TRAIL_CHOICES,
    create,
    seek,
    atEnd,
    select,
    clearSelection,
    hover,
    setSpeed,
    changeSpeed,
    setTrail,
    toggleTrail,
    toggleRoutes,
    toggleDrawings,
  });
})();
