'use strict';
// The studio's page: draws the panels the module opened, sends the user's
// edits as they are made, and shows the preview the worker rendered.

const studio = { session: null, preview: null, lastPosted: 0, pending: 0 };
window.studio = studio;

const $ = (id) => document.getElementById(id);
const int32 = /^[+-]?\d+$/;
const decimal = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

function isInt32(text) {
  if (!int32.test(text)) return false;
  const v = Number(text);
  return v >= -2147483648 && v <= 2147483647;
}

async function post(path, body) {
  studio.pending++;
  try {
    const response = await fetch(path, {
      method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(body),
    });
    const answer = await response.json();
    if (answer.sequence) studio.lastPosted = Math.max(studio.lastPosted, answer.sequence);
    return answer;
  } finally {
    studio.pending--;
  }
}

// group: the gesture (a drag) the action is part of, undone as one.
function act(panel, kind, control, value, group = 0) {
  return post('action', {
    kind, depth: panel.depth, title: panel.title,
    control: control ? control.index : 0, value: value === undefined ? '' : String(value), group,
  });
}

function element(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

// A text field that checks what is typed and sends it only when it passes.
function checkedInput(valid, send) {
  const input = element('input');
  input.type = 'text';
  input.spellcheck = false;
  input.addEventListener('input', () => {
    const text = input.value.trim();
    const ok = valid(text);
    input.classList.toggle('invalid', !ok);
    if (ok) send(text);
  });
  return input;
}

function setUnlessFocused(input, text) {
  if (document.activeElement !== input) {
    input.value = text;
    input.classList.remove('invalid');
  }
}

const hex2 = (v) => Math.max(0, Math.min(255, v)).toString(16).padStart(2, '0');

// One builder per kind of control the server names: the field and how it
// takes a new value.
const builders = {
  integer(panel, c, field) {
    const input = checkedInput(isInt32, (t) => act(panel, 'edit', c, t));
    field.append(input);
    return (v) => setUnlessFocused(input, String(v.value));
  },
  decimal(panel, c, field) {
    const input = checkedInput((t) => decimal.test(t) && Number.isFinite(Number(t)),
      (t) => act(panel, 'edit', c, t));
    field.append(input);
    return (v) => setUnlessFocused(input, String(v.value));
  },
  colour(panel, c, field) {
    const parts = [0, 1, 2].map(() => checkedInput(isInt32, send));
    const picker = element('input');
    picker.type = 'color';
    function send() {
      const texts = parts.map((p) => p.value.trim());
      if (texts.every(isInt32)) act(panel, 'edit', c, texts.join(','));
    }
    picker.addEventListener('input', () => {
      const h = picker.value;
      [1, 3, 5].forEach((at, k) => { parts[k].value = String(parseInt(h.substr(at, 2), 16)); });
      send();
    });
    field.append(...parts, picker);
    return (v) => {
      parts.forEach((p, k) => setUnlessFocused(p, String(v.value[k])));
      if (document.activeElement !== picker) picker.value = '#' + v.value.map(hex2).join('');
    };
  },
  switch(panel, c, field) {
    const button = element('button', '', c.label);
    let on = false;
    button.type = 'button';
    button.addEventListener('click', () => act(panel, 'edit', c, on ? 'off' : 'on'));
    field.append(button);
    return (v) => { on = v.value !== 0; button.classList.toggle('on', on); };
  },
  choice(panel, c, field) {
    const group = element('div', 'choice field');
    const buttons = c.items.map((item, i) => {
      const b = element('button', '', item);
      b.type = 'button';
      b.addEventListener('click', () => act(panel, 'edit', c, i));
      group.append(b);
      return b;
    });
    field.append(group);
    return (v) => buttons.forEach((b, i) => b.classList.toggle('on', i === v.value));
  },
  popup(panel, c, field) {
    const select = element('select');
    c.items.forEach((item, i) => { const o = element('option', '', item); o.value = i; select.append(o); });
    select.addEventListener('change', () => act(panel, 'edit', c, select.value));
    field.append(select);
    return (v) => { select.value = String(v.value); };
  },
  object(panel, c, field) {
    const select = element('select');
    const none = element('option', '', '(none)');
    none.value = 'none';
    select.append(none);
    for (const o of c.objects) {
      const option = element('option', '', o.name);
      option.value = String(o.id);
      select.append(option);
    }
    select.addEventListener('change', () => act(panel, 'edit', c, select.value));
    field.append(select);
    return (v) => { select.value = v.value === 0 ? 'none' : String(v.value); };
  },
  file(panel, c, field) {
    const input = element('input');
    input.type = 'text';
    input.placeholder = 'file name in the design\'s folder';
    const button = element('button', '', 'Go');
    button.type = 'button';
    const send = () => act(panel, 'edit', c, input.value);
    button.addEventListener('click', send);
    input.addEventListener('keydown', (e) => { if (e.key === 'Enter') send(); });
    field.append(input, button);
    return (v) => setUnlessFocused(input, v.value);
  },
};

const built = new Map(); // opening id -> { root, updates }

function buildPanel(panel) {
  const root = element('div', 'panel');
  root.dataset.title = panel.title;
  root.append(element('div', 'title', panel.title));
  const body = element('div', 'body');
  body.style.width = panel.width + 'px';
  body.style.height = panel.height + 'px';
  const updates = [];
  for (const c of panel.controls) {
    const box = element('div', 'control');
    box.dataset.class = c.class;
    box.dataset.label = c.label;
    box.dataset.index = c.index;
    Object.assign(box.style, { left: c.x + 'px', top: c.y + 'px', width: c.w + 'px', height: c.h + 'px' });
    if (c.kind !== 'switch') {
      const label = element('span', 'label', c.label);
      label.style.width = c.labelWidth + 'px';
      box.append(label);
    }
    const field = element('div', 'field');
    box.append(field);
    updates.push(builders[c.kind](panel, c, field));
    body.append(box);
  }
  root.append(body);
  const buttons = element('div', 'buttons');
  for (const [kind, text] of [['ok', 'OK'], ['cancel', 'Cancel']]) {
    const b = element('button', kind, text);
    b.type = 'button';
    b.addEventListener('click', () => act(panel, kind));
    buttons.append(b);
  }
  root.append(buttons);
  if (panel.depth === 0) return { root, outer: root, updates };
  const backdrop = element('div', 'backdrop');
  backdrop.append(root);
  return { root, outer: backdrop, updates };
}

// A sub-panel wider than the window's room right of the column is pulled
// left, over the preview if need be, but never off the window's left edge.
const windowMargin = 8;
function keepInWindow(b) {
  if (b.outer === b.root) return;
  b.root.style.left = '0px';
  const r = b.root.getBoundingClientRect();
  const overflow = r.right - (document.documentElement.clientWidth - windowMargin);
  const room = r.left - windowMargin;
  b.root.style.left = -Math.max(0, Math.min(overflow, room)) + 'px';
}

function showPanels(panels) {
  const ids = new Set(panels.map((p) => p.id));
  for (const [id, b] of built) {
    if (!ids.has(id)) { b.outer.remove(); built.delete(id); }
  }
  for (const panel of panels) {
    let b = built.get(panel.id);
    if (!b) {
      b = buildPanel(panel);
      built.set(panel.id, b);
      $('panels').append(b.outer);
      keepInWindow(b);
    }
    panel.controls.forEach((c, i) => b.updates[i](c));
  }
}

function showMessages(messages) {
  const list = $('messages');
  list.replaceChildren(...messages.slice().reverse().map((m) => {
    const li = element('li', m.kind, m.first + (m.second ? '\n' + m.second : ''));
    return li;
  }));
}

let frameRangeSet = false;

function showSession(s) {
  keepLocalEdits(s);
  studio.session = s;
  $('design').textContent = s.design;
  $('status').textContent = s.statusText || (s.panels.length ? 'editing' : '');
  $('status').className = s.status;
  $('reopen').hidden = s.panels.length > 0;
  // The design changed on disk and the result was not written over it.
  $('save-as').hidden = $('reload').hidden = s.status !== 'conflict' || s.panels.length > 0;
  $('undo').disabled = !s.undo;
  $('footage').textContent = `Over ${s.footage}` + (s.sceneNote ? ` · ${s.sceneNote}` : '');
  $('redo').disabled = !s.redo;
  showPanels(s.panels);
  showMessages(s.messages);
  for (const c of [$('preview'), $('overlay')]) {
    if (c.width !== s.size.width) c.width = s.size.width;
    if (c.height !== s.size.height) c.height = s.size.height;
  }
  if (!frameRangeSet) {
    const f = $('frame');
    f.min = s.frames.first;
    f.max = s.frames.last;
    f.value = s.frames.first;
    $('frame-number').textContent = f.value;
    frameRangeSet = true;
  }
  playDrag(); // a drag waiting for its panel to open goes on
  if (drag && !drag.opening && (drag.released || drag.nudge)) drag = null;
  drawOverlay();
}

// Runs fn again after it ends when asked meanwhile, never twice at once.
function serialised(fn) {
  let running = false, again = false;
  return async function run() {
    if (running) { again = true; return; }
    running = true;
    try {
      do { again = false; await fn(); } while (again);
    } finally { running = false; }
  };
}

const loadSession = serialised(async () => {
  const r = await fetch('session');
  if (r.ok) showSession(await r.json());
});

// The picture is the frame it was made on (sent once, then held) with the
// runs of pixels that changed on it: each its first pixel, its count, then
// its pixels' RGBA. What the canvas shows is kept, so that the next picture
// on the same base puts back only the runs the last one changed.
const shown = { base: null, changes: null, opaque: false, bytes: null };

function eachRun(changes, run) {
  const view = new DataView(changes.buffer, changes.byteOffset, changes.byteLength);
  for (let at = 0; at + 8 <= changes.length;) {
    const first = view.getUint32(at, true), count = view.getUint32(at + 4, true);
    run(first * 4, count * 4, at + 8);
    at += 8 + count * 4;
  }
}

// Without "Show alpha" the picture is shown opaque.
function opaque(bytes, from, to) {
  for (let i = from + 3; i < to; i += 4) bytes[i] = 255;
}

function showPicture(base, changes, width, height, asOpaque) {
  if (shown.base !== base || shown.opaque !== asOpaque) {
    shown.bytes = base.bytes.slice();
    if (asOpaque) opaque(shown.bytes, 0, shown.bytes.length);
  } else {
    eachRun(shown.changes, (at, bytes) => {
      shown.bytes.set(base.bytes.subarray(at, at + bytes), at);
      if (asOpaque) opaque(shown.bytes, at, at + bytes);
    });
  }
  eachRun(changes, (at, bytes, from) => {
    shown.bytes.set(changes.subarray(from, from + bytes), at);
    if (asOpaque) opaque(shown.bytes, at, at + bytes);
  });
  Object.assign(shown, { base, changes, opaque: asOpaque });
  $('preview').getContext('2d').putImageData(new ImageData(shown.bytes, width, height), 0, 0);
}

const loadPreview = serialised(async () => {
  const r = await fetch(`preview?base=${studio.base ? studio.base.number : 0}`);
  const h = (name) => r.headers.get(name);
  if (!h('X-Number')) return; // none rendered yet
  const info = {
    number: Number(h('X-Number')), sequence: Number(h('X-Sequence')), frame: Number(h('X-Frame')),
    width: Number(h('X-Width')), height: Number(h('X-Height')), milliseconds: Number(h('X-Milliseconds')),
    error: JSON.parse(h('X-Error') || '""'), notice: JSON.parse(h('X-Notice') || '""'),
  };
  const fields = h('X-Fields');
  const body = new Uint8ClampedArray(r.ok ? await r.arrayBuffer() : 0);
  const baseBytes = Number(h('X-Base-Bytes'));
  if (r.ok && baseBytes) studio.base = { number: Number(h('X-Base')), bytes: body.subarray(0, baseBytes) };
  if (studio.preview && info.number <= studio.preview.number) return;
  const status = $('preview-status');
  status.className = info.error ? 'error' : info.notice ? 'notice' : '';
  status.textContent = info.error ||
    `frame ${info.frame} · ${info.milliseconds.toFixed(0)} ms` + (info.notice ? ` · ${info.notice}` : '');
  const base = studio.base;
  if (!info.error && base && base.number === Number(h('X-Base')) && base.bytes.length === info.width * info.height * 4) {
    const showAlpha = $('alpha').checked;
    $('preview').classList.toggle('alpha', showAlpha);
    showPicture(base, body.subarray(baseBytes), info.width, info.height, !showAlpha);
  }
  studio.preview = { ...info, drawnAt: performance.now() };
  if (fields) studio.fields = JSON.parse(fields);
  drawOverlay();
});

// ---- the design's own units over the preview ----

const layout = () => studio.session && studio.session.layout;
const openPanel = (title) => studio.session && studio.session.panels.find((p) => p.title === title);
const controlIn = (panel, ref) => panel.controls.filter((c) => c.label === ref.label)[ref.n - 1];

// A setting as the page knows it newest: the open panel's control (the
// user's own edits included), else what the last preview was drawn from.
function settingOf(title, ref) {
  const panel = openPanel(title);
  const c = panel && controlIn(panel, ref);
  if (c) return Number(c.value);
  const field = studio.fields && studio.fields[ref.field];
  return field === undefined ? 0 : Number(field);
}

function baseSize() {
  const l = layout();
  if (!l) return [320, 240];
  return l.baseSizes[settingOf(l.mainTitle, l.baseSize)] || l.baseSizes[0];
}

// Pixels of the frame per base unit, across and down.
function scale() {
  const [bw, bh] = baseSize();
  const canvas = $('preview');
  return [canvas.width / bw, canvas.height / bh];
}

function frameOf() {
  const [sx, sy] = scale();
  const canvas = $('preview');
  const l = layout();
  const digitSize = l ? settingOf(l.mainTitle, l.digitSize) : 0;
  return { sx, sy, width: canvas.width, height: canvas.height, digitSize };
}

// The keys of an item's settings (not its name, switch or measured boxes).
const itemKeys = (item) => Object.keys(item).filter((k) => k !== 'on' && item[k] && item[k].field !== undefined);

// Every item that is drawn now, with its values and where it lies.
function liveItems() {
  const l = layout();
  if (!l) return [];
  const f = frameOf();
  const out = [];
  for (const family of l.families) {
    const shape = itemShapes[family.shape];
    for (const item of family.items) {
      if (!settingOf(family.title, item.on)) continue;
      const values = {};
      for (const k of itemKeys(item)) values[k] = settingOf(family.title, item[k]);
      if (item.drawn) values.drawn = item.drawn;
      out.push({ family, item, shape, values, outline: shape.outline(values, f), handles: shape.handles(values, f) });
    }
  }
  return out;
}

const sameItem = (a, b) => a && b && a.item.name === b.item.name && a.family.title === b.family.title;

// What a press at frame point (x, y) takes hold of: a handle of the
// selected item first, then the nearest item within the tolerance.
function grab(x, y, tolerance) {
  const items = liveItems();
  const selected = items.find((i) => sameItem(i, studio.selected));
  if (selected) {
    for (const [part, hx, hy] of selected.handles) {
      if (Math.abs(x - hx) <= tolerance && Math.abs(y - hy) <= tolerance) return { hit: selected, part };
    }
    // A box's edges size it anywhere along their length.
    const r = selected.outline.rect, names = selected.handles.map((h) => h[0]);
    if (r && names.includes('e') && names.includes('n')) {
      const alongX = x >= r.left - tolerance && x <= r.right + tolerance;
      const alongY = y >= r.top - tolerance && y <= r.bottom + tolerance;
      const part = (alongX && Math.abs(y - r.top) <= tolerance ? 'n' : alongX && Math.abs(y - r.bottom) <= tolerance ? 's' : '') +
        (alongY && Math.abs(x - r.left) <= tolerance ? 'w' : alongY && Math.abs(x - r.right) <= tolerance ? 'e' : '');
      if (part) return { hit: selected, part };
    }
  }
  let best = null;
  for (const i of items) {
    const d = distanceToShape(i.outline, x, y);
    if (d <= tolerance && (!best || d < best.d)) best = { hit: i, part: 'move', d };
  }
  return best;
}

function framePoint(event) {
  const canvas = $('overlay');
  const r = canvas.getBoundingClientRect();
  return [(event.clientX - r.left) * canvas.width / r.width, (event.clientY - r.top) * canvas.height / r.height];
}

// Frame pixels per screen pixel.
function screenUnit() {
  const canvas = $('overlay');
  return canvas.width / canvas.getBoundingClientRect().width;
}

function strokeShape(g, o) {
  g.beginPath();
  if (o.rect) g.rect(o.rect.left + 0.5, o.rect.top + 0.5, o.rect.right - o.rect.left, o.rect.bottom - o.rect.top);
  else if (o.circle) g.arc(o.circle[0], o.circle[1], Math.max(o.circle[2], 1), 0, 2 * Math.PI);
  else { g.moveTo(o.line[0], o.line[1]); g.lineTo(o.line[2], o.line[3]); }
  g.stroke();
}

// The grid's step in base units: the finest that leaves 16 frame pixels.
function gridStep() {
  const [sx, sy] = scale();
  return [5, 10, 20, 40, 80, 160, 320].find((s) => s * Math.min(sx, sy) >= 16) || 320;
}

function drawGrid(g, canvas) {
  const [sx, sy] = scale();
  const [bw, bh] = baseSize();
  const step = gridStep();
  g.strokeStyle = 'rgba(0, 200, 255, 0.25)';
  g.lineWidth = 1;
  g.beginPath();
  for (let x = step; x < bw; x += step) { g.moveTo(Math.trunc(x * sx) + 0.5, 0); g.lineTo(Math.trunc(x * sx) + 0.5, canvas.height); }
  for (let y = step; y < bh; y += step) { g.moveTo(0, Math.trunc(y * sy) + 0.5); g.lineTo(canvas.width, Math.trunc(y * sy) + 0.5); }
  g.stroke();
  g.strokeStyle = 'rgba(255, 80, 200, 0.8)';
  g.beginPath();
  g.moveTo(Math.trunc(canvas.width / 2) + 0.5, 0); g.lineTo(Math.trunc(canvas.width / 2) + 0.5, canvas.height);
  g.moveTo(0, Math.trunc(canvas.height / 2) + 0.5); g.lineTo(canvas.width, Math.trunc(canvas.height / 2) + 0.5);
  g.stroke();
  g.strokeStyle = 'rgba(255, 255, 0, 0.9)';
  g.strokeRect(0.5, 0.5, canvas.width - 1, canvas.height - 1);
}

function drawOverlay(pointer) {
  const canvas = $('overlay');
  const g = canvas.getContext('2d');
  g.clearRect(0, 0, canvas.width, canvas.height);
  if ($('guides').checked) drawGrid(g, canvas);
  const unit = screenUnit();
  const items = liveItems();
  const selected = items.find((i) => sameItem(i, studio.selected));
  const hovered = items.find((i) => sameItem(i, studio.hover));
  g.lineWidth = 2 * unit;
  if (hovered && !sameItem(hovered, selected)) {
    g.strokeStyle = 'rgba(80, 200, 255, 0.9)';
    strokeShape(g, hovered.outline);
  }
  if (selected) {
    g.strokeStyle = 'rgba(255, 170, 0, 0.95)';
    strokeShape(g, selected.outline);
    const side = 7 * unit;
    g.fillStyle = '#fff';
    g.lineWidth = unit;
    for (const [, hx, hy] of selected.handles) {
      g.fillRect(hx - side / 2, hy - side / 2, side, side);
      g.strokeRect(hx - side / 2, hy - side / 2, side, side);
    }
  }
  if (drag && drag.guides.length) {
    // The smart guides a drag snapped to, across the whole frame.
    g.strokeStyle = 'rgba(255, 60, 160, 0.95)';
    g.lineWidth = unit;
    g.setLineDash([6 * unit, 4 * unit]);
    g.beginPath();
    for (const { axis, at } of drag.guides) {
      if (axis === 'x') { g.moveTo(at, 0); g.lineTo(at, canvas.height); } else { g.moveTo(0, at); g.lineTo(canvas.width, at); }
    }
    g.stroke();
    g.setLineDash([]);
  }
  const named = hovered || selected;
  if (named) {
    const o = named.outline;
    const [lx, ly] = o.rect ? [o.rect.left, o.rect.top] : o.circle ? [o.circle[0] - o.circle[2], o.circle[1] - o.circle[2]] : [o.line[0], o.line[1]];
    g.font = `${12 * unit}px system-ui, sans-serif`;
    const text = named.item.name;
    const w = g.measureText(text).width + 8 * unit, h = 16 * unit;
    const tx = Math.max(0, Math.min(canvas.width - w, lx)), ty = Math.max(0, ly - h - 2 * unit);
    g.fillStyle = 'rgba(20, 20, 24, 0.85)';
    g.fillRect(tx, ty, w, h);
    g.fillStyle = '#fff';
    g.fillText(text, tx + 4 * unit, ty + 12 * unit);
  }
  if (pointer) {
    const [sx, sy] = scale();
    const [px, py] = pointer.map(Math.floor);
    $('pointer').textContent =
      `base ${Math.floor(px / sx)}, ${Math.floor(py / sy)} · pixel ${px}, ${py}`;
  }
}

// ---- direct manipulation, played through the module's panels ----

// The page's newest value of each control it set, until the session has
// caught up with the action that sent it: an older answer must not put the
// field back.
const localEdits = new Map(); // "panel id:index" -> { value, sequence }
// One action in flight per control; the latest value waits for it.
const sending = new Map();    // key -> { next } while one is in flight

function editKey(panel, control) { return `${panel.id}:${control.index}`; }

function keepLocalEdits(s) {
  for (const panel of s.panels) {
    for (const c of panel.controls) {
      const key = editKey(panel, c);
      const local = localEdits.get(key);
      if (!local) continue;
      if (local.sequence !== undefined && s.sequence >= local.sequence && !sending.has(key)) localEdits.delete(key);
      else c.value = local.value;
    }
  }
}

function sendEdit(panel, control, value, group) {
  const key = editKey(panel, control);
  const local = { value };
  localEdits.set(key, local);
  const queued = sending.get(key);
  if (queued) { queued.next = value; return; }
  const flight = { next: undefined };
  sending.set(key, flight);
  studio.pending++; // until the latest value has been answered, not just each one
  (async () => {
    try {
      let v = value;
      while (v !== undefined) {
        const answer = await act(panel, 'edit', control, v, group);
        if (localEdits.get(key) && localEdits.get(key).value === v) localEdits.get(key).sequence = answer.sequence;
        v = flight.next;
        flight.next = undefined;
      }
    } finally {
      sending.delete(key);
      studio.pending--;
    }
  })();
}

function setField(panel, control, value, group) {
  if (control.value === value) return;
  control.value = value;
  const b = built.get(panel.id);
  if (b) b.updates[control.index](control);
  sendEdit(panel, control, value, group);
}

let drag = null;
// Gesture numbers, from a start no other page of this studio has used.
let gestures = Date.now() * 1000;

// The family's panel if it is the one on top; opens it through the main
// panel's launcher when only the main panel is open; null (and says why)
// when another sub-panel is in the way.
function familyPanel(family) {
  const panels = studio.session ? studio.session.panels : [];
  const top = panels[panels.length - 1];
  if (top && top.title === family.title) return top;
  if (!family.launcher || panels.length !== 1) {
    $('pointer').textContent = top ? `Close ${top.title} first: its panel is on top` : 'No panel is open';
    return null;
  }
  if (!drag.opening) {
    const launcher = panels[0].controls.find((c) => c.label === family.launcher.label);
    act(panels[0], 'edit', launcher, family.launcher.item, drag.group);
  }
  return undefined; // opening: the values wait for it
}

// Sends the drag's values into the family's panel once it is open.
function playDrag() {
  if (!drag) return;
  const panel = familyPanel(drag.family);
  if (panel === null) { drag = null; return; }
  if (panel === undefined) { drag.opening = true; return; }
  drag.opening = false;
  for (const key of itemKeys(drag.item)) {
    if (drag.values[key] === drag.start[key]) continue;
    const c = controlIn(panel, drag.item[key]);
    if (c) setField(panel, c, drag.values[key], drag.group);
  }
}

function onPointerDown(event) {
  if (startPan(event)) return;
  const [px, py] = framePoint(event);
  const hold = grab(px, py, 6 * screenUnit());
  if (!hold) { studio.selected = null; drawOverlay(); return; }
  studio.selected = { family: hold.hit.family, item: hold.hit.item };
  const [sx, sy] = scale();
  drag = {
    family: hold.hit.family, item: hold.hit.item, shape: hold.hit.shape, part: hold.part,
    press: [px / sx, py / sy], start: { ...hold.hit.values }, values: { ...hold.hit.values }, opening: false,
    group: ++gestures, guides: [],
  };
  $('overlay').setPointerCapture(event.pointerId);
  event.preventDefault();
  drawOverlay();
}

// ---- snapping ----

// An outline's edges and centre in base units, across and down.
function extent(o, [sx, sy]) {
  const r = o.rect || (o.circle ? { left: o.circle[0] - o.circle[2], right: o.circle[0] + o.circle[2], top: o.circle[1] - o.circle[2], bottom: o.circle[1] + o.circle[2] }
    : { left: Math.min(o.line[0], o.line[2]), right: Math.max(o.line[0], o.line[2]), top: Math.min(o.line[1], o.line[3]), bottom: Math.max(o.line[1], o.line[3]) });
  return [[r.left / sx, (r.left + r.right) / 2 / sx, r.right / sx], [r.top / sy, (r.top + r.bottom) / 2 / sy, r.bottom / sy]];
}

// Where a drag may snap, per axis, in base units: the frame's edges and
// centre lines, the grid when it is shown, every other item's edges and
// centre.
function snapTargets(except) {
  const [bw, bh] = baseSize();
  const targets = [[0, bw / 2, bw], [0, bh / 2, bh]];
  if ($('guides').checked) {
    const step = gridStep();
    for (let x = step; x < bw; x += step) targets[0].push(x);
    for (let y = step; y < bh; y += step) targets[1].push(y);
  }
  const s = scale();
  for (const i of liveItems()) {
    if (sameItem(i, except)) continue;
    const [xs, ys] = extent(i.outline, s);
    targets[0].push(...xs);
    targets[1].push(...ys);
  }
  return targets;
}

// The nearest pair of a reference and a target within reach on one axis:
// the shift that brings them together, and where.
function nearest(references, targets, reach) {
  let best = null;
  for (const r of references) {
    for (const t of targets) {
      const shift = t - r;
      if (Math.abs(shift) <= reach && (!best || Math.abs(shift) < Math.abs(best.shift))) best = { shift, at: t };
    }
  }
  return best;
}

// A move snapped by the item's own edges and centre; a handle by the point.
function snapped(p, d, except) {
  const s = scale();
  const reach = [8 * screenUnit() / s[0], 8 * screenUnit() / s[1]];
  const targets = snapTargets(except);
  const guides = [];
  const moved = drag.part === 'move' ? extent(drag.shape.outline(drag.start, frameOf()), s) : null;
  p = [...p];
  d = [...d];
  for (const axis of [0, 1]) {
    const refs = moved ? moved[axis].map((v) => v + d[axis]) : [p[axis]];
    const hit = nearest(refs, targets[axis], reach[axis]);
    if (!hit) continue;
    if (moved) d[axis] += Math.round(hit.shift);
    else p[axis] = Math.round(p[axis] + hit.shift);
    guides.push({ axis: axis ? 'y' : 'x', at: hit.at * s[axis] });
  }
  if (!moved) d = [Math.round(p[0] - drag.press[0]), Math.round(p[1] - drag.press[1])];
  return { p, d, guides };
}

function onPointerMove(event) {
  if (pan(event)) return;
  const point = framePoint(event);
  if (!drag) {
    const hold = grab(point[0], point[1], 6 * screenUnit());
    studio.hover = hold ? { family: hold.hit.family, item: hold.hit.item } : null;
    $('overlay').style.cursor = hold ? (hold.part === 'move' ? 'move' : 'pointer') : 'crosshair';
    drawOverlay(point);
    return;
  }
  const [sx, sy] = scale();
  let p = [point[0] / sx, point[1] / sy];
  let d = [Math.round(p[0] - drag.press[0]), Math.round(p[1] - drag.press[1])];
  drag.guides = [];
  if (!event.altKey) ({ p, d, guides: drag.guides } = snapped(p, d, drag));
  drag.values = drag.shape.drag(drag.part, drag.start, p, d, frameOf());
  playDrag();
  drawOverlay(point);
}

// Arrows move the selected item one base unit, ten with Shift, through
// its panel as a drag would.
function nudge(event) {
  const arrows = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };
  const step = arrows[event.key];
  const target = event.target;
  if (!step || !studio.selected || drag || (target && target.closest && target.closest('input, select, textarea'))) return;
  const item = liveItems().find((i) => sameItem(i, studio.selected));
  if (!item) return;
  event.preventDefault();
  const n = event.shiftKey ? 10 : 1;
  const d = [step[0] * n, step[1] * n];
  drag = {
    family: item.family, item: item.item, shape: item.shape, part: 'move', press: [0, 0], guides: [],
    start: { ...item.values }, values: item.shape.drag('move', item.values, d, d, frameOf()), opening: false,
    group: ++gestures,
  };
  playDrag();
  const opening = drag && drag.opening;
  if (!opening) drag = null;
  else drag.nudge = true; // finished once its panel is open
  drawOverlay();
}

function onPointerUp() {
  panning = null;
  if (drag && drag.opening) drag.released = true; // played once its panel is open
  else drag = null;
  drawOverlay();
}

// ---- zoom and pan ----

const zoomSteps = [0.25, 0.5, 1, 2, 4, 8];

// Frame pixels at the chosen zoom, or the frame fitted to the column.
function applyZoom() {
  const value = $('zoom').value;
  const view = $('view');
  view.classList.toggle('zoomed', value !== 'fit');
  for (const c of [$('preview'), $('overlay')]) {
    c.style.width = value === 'fit' ? '' : `${c.width * Number(value)}px`;
  }
  $('preview').style.height = value === 'fit' ? '' : `${$('preview').height * Number(value)}px`;
  drawOverlay();
}

function zoomBy(direction) {
  const now = $('zoom').value === 'fit' ? $('preview').getBoundingClientRect().width / $('preview').width : Number($('zoom').value);
  const next = direction > 0 ? zoomSteps.find((z) => z > now + 1e-9) : [...zoomSteps].reverse().find((z) => z < now - 1e-9);
  if (next) { $('zoom').value = String(next); applyZoom(); }
}

// Space or the middle button held: a drag pans the zoomed view.
let panning = null, spaceHeld = false;
function startPan(event) {
  if (!(event.button === 1 || (event.button === 0 && spaceHeld))) return false;
  const view = $('view');
  panning = { x: event.clientX, y: event.clientY, left: view.scrollLeft, top: view.scrollTop };
  $('overlay').setPointerCapture(event.pointerId);
  event.preventDefault();
  return true;
}
function pan(event) {
  if (!panning) return false;
  const view = $('view');
  view.scrollLeft = panning.left - (event.clientX - panning.x);
  view.scrollTop = panning.top - (event.clientY - panning.y);
  return true;
}

// ---- frames ----

let playing = null;

function showFrame(frame) {
  $('frame').value = frame;
  $('frame-number').textContent = frame;
  // "Show alpha" shows the overlay, the HUD alone with the alpha an editor gets.
  post('frame', { frame: Number(frame), alpha: $('alpha').checked });
}

// Plays at the footage's rate; a frame the preview had not shown by the
// next tick is dropped, and the count says so.
function togglePlay() {
  if (playing) {
    clearInterval(playing.timer);
    playing = null;
    $('play').textContent = 'Play';
    $('playback').textContent = '';
    return;
  }
  $('play').textContent = 'Pause';
  const fps = studio.session ? studio.session.fps : 30;
  playing = { wanted: null, dropped: 0, played: 0 };
  playing.timer = setInterval(() => {
    if (playing.wanted !== null && !(studio.preview && studio.preview.frame === playing.wanted)) playing.dropped++;
    const f = $('frame');
    const next = Number(f.value) >= Number(f.max) ? Number(f.min) : Number(f.value) + 1;
    playing.wanted = next;
    playing.played++;
    $('playback').textContent = `${Number(fps.toFixed(3))} fps · ` +
      (playing.dropped ? `${playing.dropped} of ${playing.played} frames dropped: the preview does not keep up` : 'keeping up');
    showFrame(next);
  }, 1000 / fps);
}

function start() {
  $('reopen').addEventListener('click', () => post('action', { kind: 'reopen' }));
  $('save-as').addEventListener('click', () => {
    const name = prompt('Save the result as (a new file beside the design):',
      studio.session.design.replace(/(\.hud)?$/, '-mine.hud'));
    if (name) post('action', { kind: 'saveAs', value: name });
  });
  $('reload').addEventListener('click', () => post('action', { kind: 'reload' }));
  const undo = () => post('action', { kind: 'undo' }), redo = () => post('action', { kind: 'redo' });
  $('undo').addEventListener('click', undo);
  $('redo').addEventListener('click', redo);
  // The session's undo, not a field's own: every action the studio played.
  document.addEventListener('keydown', nudge);
  $('zoom').addEventListener('change', applyZoom);
  $('view').addEventListener('wheel', (e) => {
    if (!e.ctrlKey) return;
    e.preventDefault();
    zoomBy(-Math.sign(e.deltaY));
  }, { passive: false });
  document.addEventListener('keydown', (e) => { if (e.key === ' ' && e.target === document.body) { spaceHeld = true; e.preventDefault(); } });
  document.addEventListener('keyup', (e) => { if (e.key === ' ') spaceHeld = false; });
  document.addEventListener('keydown', (e) => {
    if (!(e.ctrlKey || e.metaKey) || e.altKey) return;
    const key = e.key.toLowerCase();
    if (key === 'z') { e.preventDefault(); (e.shiftKey ? redo : undo)(); }
    if (key === 'y') { e.preventDefault(); redo(); }
  });
  $('frame').addEventListener('input', () => showFrame($('frame').value));
  $('play').addEventListener('click', togglePlay);
  $('guides').addEventListener('change', () => drawOverlay());
  window.addEventListener('resize', () => built.forEach(keepInWindow));
  $('alpha').addEventListener('change', () => showFrame($('frame').value));
  const overlay = $('overlay');
  overlay.addEventListener('pointerdown', onPointerDown);
  overlay.addEventListener('pointermove', onPointerMove);
  overlay.addEventListener('pointerup', onPointerUp);
  overlay.addEventListener('pointercancel', onPointerUp);
  const seen = { session: -1, preview: -1 };
  const events = new EventSource('events');
  events.onmessage = (e) => {
    const now = JSON.parse(e.data);
    if (now.session !== seen.session) { seen.session = now.session; loadSession(); }
    if (now.preview !== seen.preview) { seen.preview = now.preview; loadPreview(); }
  };
  loadSession();
  loadPreview();
}

start();
