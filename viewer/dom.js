// Making page elements, for the replay page and the tournament page. Text goes in as
// textContent only, so nothing read from a replay, its explanations or a tournament's results
// can become markup.
/* exported Dom */
const Dom = (() => {
  "use strict";
  const SVG_NS = "http://www.w3.org/2000/svg";

  function byId(id) {
    return document.getElementById(id);
  }

  function el(tag, className, text, parent) {
    const e = document.createElement(tag);
    if (className) e.className = className;
    if (text !== undefined && text !== null) e.textContent = String(text);
    if (parent) parent.appendChild(e);
    return e;
  }

  function svgEl(tag, attrs, parent) {
    const e = document.createElementNS(SVG_NS, tag);
    for (const [k, v] of Object.entries(attrs || {})) e.setAttribute(k, v);
    if (parent) parent.appendChild(e);
    return e;
  }

  return Object.freeze({ byId, el, svgEl });
})();
