'use strict';
// The design's items on the preview, one entry per shape the server's
// layout names: where an item lies on the frame, the handles that size it,
// and the values a drag of its body or of a handle gives it.
//
// v holds an item's values by the layout's keys (x, y, w, h, ...) in base
// units, and what the layout measured of it (drawn); f is the frame: sx, sy
// (frame pixels per base unit), width, height (frame pixels) and digitSize
// (the main panel's setting). Points
// are in frame pixels; a drag gets the point under the pointer p and the
// move since the press d, both in base units.

const rectOf = (x0, y0, x1, y1) => ({
  left: Math.min(x0, x1), top: Math.min(y0, y1), right: Math.max(x0, x1), bottom: Math.max(y0, y1),
});

// Edges and corners of a box: which values each changes.
const boxHandles = (r) => [
  ['n', (r.left + r.right) / 2, r.top], ['s', (r.left + r.right) / 2, r.bottom],
  ['w', r.left, (r.top + r.bottom) / 2], ['e', r.right, (r.top + r.bottom) / 2],
  ['nw', r.left, r.top], ['ne', r.right, r.top], ['sw', r.left, r.bottom], ['se', r.right, r.bottom],
];

function dragBox(part, v0, p, d) {
  const v = { ...v0 };
  if (part === 'move') { v.x += d[0]; v.y += d[1]; return v; }
  // With a negative size the drawn edges swap, so the handle on the right
  // is the one at x + w when w >= 0 and the one at x otherwise.
  const horizontal = part.includes('e') ? (v0.w >= 0 ? 'far' : 'near') : part.includes('w') ? (v0.w >= 0 ? 'near' : 'far') : '';
  const vertical = part.includes('s') ? (v0.h >= 0 ? 'far' : 'near') : part.includes('n') ? (v0.h >= 0 ? 'near' : 'far') : '';
  if (horizontal === 'far') v.w = v0.w + d[0];
  if (horizontal === 'near') { v.x = v0.x + d[0]; v.w = v0.w - d[0]; }
  if (vertical === 'far') v.h = v0.h + d[1];
  if (vertical === 'near') { v.y = v0.y + d[1]; v.h = v0.h - d[1]; }
  return v;
}

const moveXY = (v0, d) => ({ ...v0, x: v0.x + d[0], y: v0.y + d[1] });

const itemShapes = {
  box: {
    outline: (v, f) => ({ rect: rectOf(v.x * f.sx, v.y * f.sy, (v.x + v.w) * f.sx, (v.y + v.h) * f.sy) }),
    handles(v, f) { return boxHandles(this.outline(v, f).rect); },
    drag: dragBox,
  },
  tbox: {
    // Columns x to x + w - 1: nothing for a size of 0 or less.
    outline: (v, f) => ({ rect: rectOf(v.x * f.sx, v.y * f.sy, (v.x + Math.max(v.w, 0)) * f.sx, (v.y + Math.max(v.h, 0)) * f.sy) }),
    handles(v, f) { return boxHandles(this.outline(v, f).rect); },
    drag: dragBox,
  },
  line: {
    outline: (v, f) => ({ line: [v.x * f.sx, v.y * f.sy, v.x2 * f.sx, v.y2 * f.sy] }),
    handles: (v, f) => [['start', v.x * f.sx, v.y * f.sy], ['end', v.x2 * f.sx, v.y2 * f.sy]],
    drag(part, v0, p, d) {
      const v = { ...v0 };
      if (part !== 'end') { v.x += d[0]; v.y += d[1]; }
      if (part !== 'start') { v.x2 += d[0]; v.y2 += d[1]; }
      return v;
    },
  },
  circle: {
    outline: (v, f) => ({ circle: [v.x * f.sx, v.y * f.sy, Math.max(v.r, 0) * f.sx] }),
    handles: (v, f) => [['r', (v.x + Math.max(v.r, 0)) * f.sx, v.y * f.sy]],
    drag: (part, v0, p, d, f) => part === 'move' ? moveXY(v0, d)
      : { ...v0, r: Math.round(Math.hypot((p[0] - v0.x) * f.sx, (p[1] - v0.y) * f.sy) / f.sx) },
  },
  cross: {
    outline: (v, f) => ({ rect: rectOf((v.x - Math.trunc(v.w / 2)) * f.sx, (v.y - Math.trunc(v.h / 2)) * f.sy,
      (v.x + Math.trunc(v.w / 2)) * f.sx, (v.y + Math.trunc(v.h / 2)) * f.sy) }),
    handles: (v, f) => [['w', (v.x + Math.abs(Math.trunc(v.w / 2))) * f.sx, v.y * f.sy],
      ['h', v.x * f.sx, (v.y + Math.abs(Math.trunc(v.h / 2))) * f.sy]],
    drag: (part, v0, p, d) => part === 'move' ? moveXY(v0, d)
      : part === 'w' ? { ...v0, w: 2 * Math.abs(Math.round(p[0] - v0.x)) } : { ...v0, h: 2 * Math.abs(Math.round(p[1] - v0.y)) },
  },
  blinker: {
    // A square of side s across, s * sx frame pixels both ways.
    outline: (v, f) => ({ rect: rectOf(v.x * f.sx, v.y * f.sy, v.x * f.sx + Math.max(v.s, 0) * f.sx, v.y * f.sy + Math.max(v.s, 0) * f.sx) }),
    handles: (v, f) => [['s', v.x * f.sx + Math.max(v.s, 0) * f.sx, v.y * f.sy + Math.max(v.s, 0) * f.sx]],
    drag: (part, v0, p, d, f) => part === 'move' ? moveXY(v0, d)
      : { ...v0, s: Math.max(0, Math.round(Math.max(p[0] - v0.x, (p[1] - v0.y) * f.sy / f.sx))) },
  },
  meter: {
    // Across (D 0) the bar grows right of x and its lines go below y; any
    // other direction grows up from y with its lines right of x.
    outline(v, f) {
      const t = Math.max(v.t, 1);
      return { rect: v.d === 0 ? rectOf(v.x * f.sx, v.y * f.sy, (v.x + v.m) * f.sx, (v.y + t) * f.sy)
        : rectOf(v.x * f.sx, (v.y - v.m) * f.sy, (v.x + t) * f.sx, v.y * f.sy) };
    },
    handles: (v, f) => [['m', v.d === 0 ? (v.x + v.m) * f.sx : v.x * f.sx, v.d === 0 ? v.y * f.sy : (v.y - v.m) * f.sy]],
    drag: (part, v0, p, d) => part === 'move' ? moveXY(v0, d)
      : { ...v0, m: v0.d === 0 ? Math.round(p[0] - v0.x) : Math.round(v0.y - p[1]) },
  },
  radar: {
    outline: (v, f) => ({ circle: [v.x * f.sx, v.y * f.sy, Math.max(v.r, 0) * f.sx] }),
    handles: (v, f) => [['r', (v.x + Math.max(v.r, 0)) * f.sx, v.y * f.sy]],
    drag: (part, v0, p, d, f) => part === 'move' ? moveXY(v0, d)
      : { ...v0, r: Math.round(Math.hypot((p[0] - v0.x) * f.sx, (p[1] - v0.y) * f.sy) / f.sx) },
  },
  readout: {
    // The box the module's drawing of the read-out covers, as the studio
    // measured it for the decimal places (any other setting as the last
    // measured) at digit sizes 0 and 1: each size beyond grows it as much.
    outline(v, f) {
      const sizes = v.drawn[v.digits] ?? v.drawn[v.drawn.length - 1];
      const x = v.x * f.sx, y = v.y * f.sy;
      if (!sizes[0] || !sizes[1]) return { rect: rectOf(x, y, x, y) };
      const [l, t, r, b] = sizes[0].map((at0, i) => at0 + f.digitSize * (sizes[1][i] - at0));
      return { rect: rectOf(x + l, y + t, x + r, y + b) };
    },
    handles: () => [],
    drag: (part, v0, p, d) => moveXY(v0, d),
  },
  horizon: {
    // At the frame's centre, width and height through it.
    outline: (v, f) => {
      const cx = Math.trunc(f.width / 2), cy = Math.trunc(f.height / 2);
      const hw = Math.abs(v.w * f.sx) / 2, hh = Math.abs(v.h * f.sy) / 2;
      return { rect: rectOf(cx - hw, cy - hh, cx + hw, cy + hh) };
    },
    handles(v, f) {
      const r = this.outline(v, f).rect;
      return [['w', r.right, (r.top + r.bottom) / 2], ['h', (r.left + r.right) / 2, r.bottom]];
    },
    drag: (part, v0, p, d, f) => part === 'w' ? { ...v0, w: Math.round(2 * Math.abs(p[0] * f.sx - Math.trunc(f.width / 2)) / f.sx) }
      : part === 'h' ? { ...v0, h: Math.round(2 * Math.abs(p[1] * f.sy - Math.trunc(f.height / 2)) / f.sy) } : v0,
  },
};

// Distance from the point to the shape's outline (0 inside a filled one).
function distanceToShape(o, x, y) {
  if (o.rect) {
    const dx = Math.max(o.rect.left - x, 0, x - o.rect.right);
    const dy = Math.max(o.rect.top - y, 0, y - o.rect.bottom);
    return Math.hypot(dx, dy);
  }
  if (o.circle) return Math.max(0, Math.hypot(x - o.circle[0], y - o.circle[1]) - o.circle[2]);
  const [x0, y0, x1, y1] = o.line;
  const len2 = (x1 - x0) ** 2 + (y1 - y0) ** 2;
  const t = len2 ? Math.max(0, Math.min(1, ((x - x0) * (x1 - x0) + (y - y0) * (y1 - y0)) / len2)) : 0;
  return Math.hypot(x - x0 - t * (x1 - x0), y - y0 - t * (y1 - y0));
}
