// Values as the pages write them: numbers, points, counts, and any value at all (a field of
// the wrong type, say) as short JSON.
/* exported Format */
const Format = (() => {
  "use strict";

  function describe(v) {
    const text = JSON.stringify(v);
    if (text === undefined) return String(v);
    return text.length > 40 ? text.slice(0, 37) + "..." : text;
  }

  // A coordinate as the replay holds it: a finite number (1e308 reads "1e+308"), null for one
  // that is not finite, or anything else a damaged replay put there.
  function number(v) {
    if (v === null) return "not finite";
    if (typeof v !== "number") return describe(v);
    return Number.isInteger(v) ? String(v) : v.toFixed(1);
  }

  function point(p) {
    return p ? "(" + number(p[0]) + ", " + number(p[1]) + ")" : "none";
  }

  // A size or a count with its thousands grouped: "1,234", "8.5".
  function grouped(n) {
    return n.toLocaleString("en-US");
  }

  // "1 node", "1,234 nodes".
  function count(n, what) {
    return grouped(n) + " " + what + (n === 1 ? "" : "s");
  }

  return Object.freeze({ describe, number, point, grouped, count });
})();
