// World points as SVG geometry. World y points up, screen y down, so every point is drawn at
// (x, -y). The points given are ones the page can draw (see Place).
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

  // A filled arrowhead pointing along the unit vector `dir`, its base `gap` from `p`.
  function arrowPath(p, dir, gap, length) {
    const base = [p[0] + dir[0] * gap, p[1] + dir[1] * gap];
    const tip = [base[0] + dir[0] * length, base[1] + dir[1] * length];
    const half = length * 0.45;
    const corner = (sign) => [base[0] - sign * dir[1] * half, base[1] + sign * dir[0] * half];
    const [a, b] = [corner(1), corner(-1)];
    return `M ${sx(tip)} ${sy(tip)} L ${sx(a)} ${sy(a)} L ${sx(b)} ${sy(b)} Z`;
  }

  // A circle as a path, so that it can join others in one.
  function ringPath(p, r) {
    const x = sx(p);
    const y = sy(p);
    return `M ${x - r} ${y} a ${r} ${r} 0 1 0 ${2 * r} 0 a ${r} ${r} 0 1 0 ${-2 * r} 0 Z`;
  }

  return Object.freeze({
    sx,
    sy,
    setLine,
    polylinePoints,
    crossPath,
    diamondPath,
    arrowPath,
    ringPath,
  });
})();
