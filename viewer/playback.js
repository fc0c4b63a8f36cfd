// Playing: the shown tick moves forward at the state's speed, one animation frame at a time,
// until paused or at the last tick.
/* global State */
/* exported Playback */
const Playback = (() => {
  "use strict";

  // `onChange` redraws the page after each change of `state`.
  function create(state, onChange) {
    let lastTime = 0;
    let carry = 0; // ticks due but not yet shown

    function advance(now) {
      if (!state.playing) return;
      carry += ((now - lastTime) / 1000) * state.speed;
      lastTime = now;
      const steps = Math.floor(carry);
      if (steps > 0) {
        carry -= steps;
        State.seek(state, state.index + steps);
        onChange();
        if (State.atEnd(state)) {
          setPlaying(false);
          return;
        }
      }
      requestAnimationFrame(advance);
    }

    // Playing from the last tick starts again at the first.
    function setPlaying(on) {
      if (on && State.atEnd(state)) State.seek(state, 0);
      state.playing = on;
      if (on) {
        lastTime = performance.now();
        carry = 0;
        requestAnimationFrame(advance);
      }
      onChange();
    }

    return Object.freeze({ setPlaying });
  }

  return Object.freeze({ create });
})();
