// World points as SVG geometry. World y points up, screen y down, so every point is drawn at
// (x, -y).
/* exported Shapes */
const Shapes = (() => {
  "use strict";

  function sx(p) {
    return p[0];
  }

  function sy(p) {
    return -p[1];
  }

  function setLine(line, a, b) {
    line.setAttribute("x1", sx(a));
    line.setAttribute("y1", sy(a));
    line.setAttribute("x2", sx(b));
    line.setAttribute("y2", sy(b));
  }

  function polylinePoints(points) {
    return points.map((q) => sx(q) + "," + sy(q)).join(" ");
  }

  function crossPath(p, r) {
    const x = sx(p);
    const y = sy(p);
    return `M ${x - r} ${y - r} L ${x + r} ${y + r} M ${x - r} ${y + r} L ${x + r} ${y - r}`;
  }

  function diamondPath(p, r) {
    const x = sx(p);
    const y = sy(p);
    return `M ${x} ${y - r} L ${x + r} ${y} L ${x} ${y + r} L ${x - r} ${y} Z`;
  }

  return Object.freeze({ sx, sy, setLine, polylinePoints, crossPath, diamondPath });
})();
