'use strict';
// The studio's page: draws the panels the module opened, sends the user's
// edits as they are made, and shows the preview the worker rendered.

const studio = { session: null, preview: null, lastPosted: 0, pending: 0 };
window.studio = studio;

const $ = (id) => document.getElementById(id);
const baseSizes = [[160, 120], [320, 240], [640, 480], [1280, 960], [2560, 1920]];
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

function act(panel, kind, control, value) {
  return post('action', {
    kind, depth: panel.depth, title: panel.title,
    control: control ? control.index : 0, value: value === undefined ? '' : String(value),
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
  studio.session = s;
  $('design').textContent = s.design;
  $('status').textContent = s.statusText || (s.panels.length ? 'editing' : '');
  $('status').className = s.status;
  $('reopen').hidden = s.panels.length > 0;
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

const loadPreview = serialised(async () => {
  const r = await fetch('preview');
  const h = (name) => r.headers.get(name);
  if (!h('X-Number')) return; // none rendered yet
  const info = {
    number: Number(h('X-Number')), sequence: Number(h('X-Sequence')), frame: Number(h('X-Frame')),
    width: Number(h('X-Width')), height: Number(h('X-Height')), milliseconds: Number(h('X-Milliseconds')),
    error: JSON.parse(h('X-Error') || '""'), notice: JSON.parse(h('X-Notice') || '""'),
  };
  const bytes = new Uint8ClampedArray(r.ok ? await r.arrayBuffer() : 0);
  if (studio.preview && info.number <= studio.preview.number) return;
  const status = $('preview-status');
  status.className = info.error ? 'error' : info.notice ? 'notice' : '';
  status.textContent = info.error ||
    `frame ${info.frame} · ${info.milliseconds.toFixed(0)} ms` + (info.notice ? ` · ${info.notice}` : '');
  if (!info.error && bytes.length === info.width * info.height * 4) {
    const canvas = $('preview');
    const showAlpha = $('alpha').checked;
    if (!showAlpha) for (let i = 3; i < bytes.length; i += 4) bytes[i] = 255;
    canvas.classList.toggle('alpha', showAlpha);
    canvas.getContext('2d').putImageData(new ImageData(bytes, info.width, info.height), 0, 0);
  }
  studio.preview = { ...info, drawnAt: performance.now() };
});

// ---- the design's own units over the preview ----

function mainControl(label) {
  const main = studio.session && studio.session.panels[0];
  return main && main.controls.find((c) => c.label === label);
}

function baseSize() {
  const c = mainControl('Base Size :');
  const v = c ? c.value : 1;
  return baseSizes[v] || baseSizes[0];
}

// Pixels of the frame per base unit, across and down.
function scale() {
  const [bw, bh] = baseSize();
  const canvas = $('preview');
  return [canvas.width / bw, canvas.height / bh];
}

function framePoint(event) {
  const canvas = $('overlay');
  const r = canvas.getBoundingClientRect();
  return [(event.clientX - r.left) * canvas.width / r.width, (event.clientY - r.top) * canvas.height / r.height];
}

function drawOverlay(pointer) {
  const canvas = $('overlay');
  const g = canvas.getContext('2d');
  g.clearRect(0, 0, canvas.width, canvas.height);
  if ($('guides').checked) {
    const [sx, sy] = scale();
    const [bw, bh] = baseSize();
    const step = [5, 10, 20, 40, 80, 160, 320].find((s) => s * Math.min(sx, sy) >= 16) || 320;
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
  if (pointer) {
    const [sx, sy] = scale();
    const [px, py] = pointer.map(Math.floor);
    $('pointer').textContent =
      `base ${Math.floor(px / sx)}, ${Math.floor(py / sy)} · pixel ${px}, ${py}`;
  }
}

// The rows of the top sub-panel that place an item: X/Y pairs (and W/H).
function itemRows(panel) {
  const byLabel = (l) => panel.controls.filter((c) => c.label === l);
  const rows = [];
  for (const [xl, yl] of [['X :', 'Y :'], ['SX :', 'SY :'], ['EX :', 'EY :'], ['CX :', 'CY :']]) {
    const xs = byLabel(xl), ys = byLabel(yl), ws = byLabel('W :'), hs = byLabel('H :');
    const sized = xl === 'X :' && ws.length === xs.length && hs.length === xs.length;
    xs.forEach((x, k) => {
      if (ys[k]) rows.push({ x, y: ys[k], w: sized ? ws[k] : null, h: sized ? hs[k] : null });
    });
  }
  return rows;
}

// What a press at base point (bx, by) takes hold of: the row and the part.
function grab(panel, bx, by, tolerance) {
  let best = null;
  const consider = (row, part, distance) => {
    if (distance <= tolerance && (!best || distance < best.distance)) best = { row, part, distance };
  };
  for (const row of itemRows(panel)) {
    const x = row.x.value, y = row.y.value;
    if (row.w) {
      const w = row.w.value, h = row.h.value;
      const [x0, x1] = [Math.min(x, x + w), Math.max(x, x + w)];
      const [y0, y1] = [Math.min(y, y + h), Math.max(y, y + h)];
      const insideY = by >= y0 - tolerance && by <= y1 + tolerance;
      const insideX = bx >= x0 - tolerance && bx <= x1 + tolerance;
      if (insideY) consider(row, 'w', Math.abs(bx - (x + w)));
      if (insideX) consider(row, 'h', Math.abs(by - (y + h)));
      if (bx >= x0 && bx <= x1 && by >= y0 && by <= y1) consider(row, 'move', tolerance * 0.9);
    } else {
      consider(row, 'move', Math.hypot(bx - x, by - y));
    }
  }
  return best;
}

let drag = null;

function topSubPanel() {
  const panels = studio.session ? studio.session.panels : [];
  return panels.length > 1 ? panels[panels.length - 1] : null;
}

function setField(panel, control, value) {
  if (control.value === value) return;
  control.value = value;
  const b = built.get(panel.id);
  if (b) b.updates[control.index](control);
  act(panel, 'edit', control, value);
}

function onPointerDown(event) {
  const panel = topSubPanel();
  if (!panel) return;
  const [sx, sy] = scale();
  const [px, py] = framePoint(event);
  const canvas = $('overlay');
  const tolerance = 6 * canvas.width / canvas.getBoundingClientRect().width / Math.min(sx, sy);
  const hold = grab(panel, px / sx, py / sy, tolerance);
  if (!hold) return;
  const r = hold.row;
  drag = {
    panel, part: hold.part, row: r, start: [px / sx, py / sy],
    values: { x: r.x.value, y: r.y.value, w: r.w && r.w.value, h: r.h && r.h.value },
  };
  canvas.setPointerCapture(event.pointerId);
  event.preventDefault();
}

function onPointerMove(event) {
  const point = framePoint(event);
  drawOverlay(point);
  if (!drag) return;
  const [sx, sy] = scale();
  const dx = Math.round(point[0] / sx - drag.start[0]);
  const dy = Math.round(point[1] / sy - drag.start[1]);
  const { panel, row, values } = drag;
  if (drag.part === 'move') {
    setField(panel, row.x, values.x + dx);
    setField(panel, row.y, values.y + dy);
  } else if (drag.part === 'w') {
    setField(panel, row.w, values.w + dx);
  } else {
    setField(panel, row.h, values.h + dy);
  }
}

function onPointerUp() { drag = null; }

// ---- frames ----

let playing = null;

function showFrame(frame) {
  $('frame').value = frame;
  $('frame-number').textContent = frame;
  post('frame', { frame: Number(frame) });
}

function togglePlay() {
  if (playing) {
    clearInterval(playing);
    playing = null;
    $('play').textContent = 'Play';
    return;
  }
  $('play').textContent = 'Pause';
  const fps = studio.session ? studio.session.fps : 30;
  playing = setInterval(() => {
    const f = $('frame');
    const next = Number(f.value) >= Number(f.max) ? Number(f.min) : Number(f.value) + 1;
    showFrame(next);
  }, 1000 / fps);
}

function start() {
  $('reopen').addEventListener('click', () => post('action', { kind: 'reopen' }));
  $('frame').addEventListener('input', () => showFrame($('frame').value));
  $('play').addEventListener('click', togglePlay);
  $('guides').addEventListener('change', () => drawOverlay());
  window.addEventListener('resize', () => built.forEach(keepInWindow));
  $('alpha').addEventListener('change', () => { if (studio.preview) studio.preview.number = 0; loadPreview(); });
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
