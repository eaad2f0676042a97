// Direct manipulation on the preview, in Debian's chromium: every family's
// item is outlined and named under the pointer, moved by a drag and sized
// by a handle, each drag played through the family's own panel (opened
// through the main panel's launcher), ending in the design's fields and
// the preview's pixels.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import {
  hud, browser, scratch, startStudio, stopStudio, panel, control, mainTitle, examples, previewCaughtUp, show,
} from './harness.mjs';

// Base size Low (320 x 240) on a 1280 x 720 frame: 4 frame pixels per base
// unit across, 3 down. Each row: the settings, the item's name, a press in
// base units, the move, then a handle and where it goes, and the fields
// that must come of it; lit: a base point the preview must draw after.
const rows = [
  { title: 'H.U.D Lines', name: 'Line 1', set: ['lineOn[0]=1', 'line[0].startX=20', 'line[0].startY=20', 'line[0].endX=60', 'line[0].endY=20'],
    grab: [40, 20], handle: [70, 28], to: [80, 40],
    fields: { 'line[0].startX': 30, 'line[0].startY': 28, 'line[0].endX': 80, 'line[0].endY': 40 }, lit: [30, 28] },
  { title: 'H.U.D Boxes', name: 'Box 1', set: ['boxOn[0]=1', 'box[0].x=100', 'box[0].y=20', 'box[0].w=30', 'box[0].h=20'],
    grab: [115, 30], handle: [140, 48], to: [150, 58],
    fields: { 'box[0].x': 110, 'box[0].y': 28, 'box[0].w': 40, 'box[0].h': 30 }, lit: [110, 28] },
  { title: 'H.U.D Circles', name: 'Circle 1', set: ['circleOn[0]=1', 'circle[0].x=200', 'circle[0].y=40', 'circle[0].r=10'],
    grab: [200, 40], handle: [220, 48], to: [230, 48],
    fields: { 'circle[0].x': 210, 'circle[0].y': 48, 'circle[0].r': 20 }, lit: [230, 48] },
  { title: 'H.U.D Crosses', name: 'Cross 1', set: ['crossOn[0]=1', 'cross[0].x=40', 'cross[0].y=100', 'cross[0].w=10', 'cross[0].h=10'],
    grab: [40, 100], handle: [55, 108], to: [60, 108],
    fields: { 'cross[0].x': 50, 'cross[0].y': 108, 'cross[0].w': 20, 'cross[0].h': 10 }, lit: [59, 108] },
  { title: 'H.U.D Transparent Boxes', name: 'TBox 1', set: ['tboxOn[0]=1', 'tbox[0].x=100', 'tbox[0].y=100', 'tbox[0].w=30', 'tbox[0].h=20', 'tbox[0].t=0'],
    grab: [115, 110], handle: [140, 128], to: [150, 138],
    fields: { 'tbox[0].x': 110, 'tbox[0].y': 108, 'tbox[0].w': 40, 'tbox[0].h': 30 }, lit: [145, 135] },
  { title: 'H.U.D Animated Blinkers', name: 'Blinker 1', set: ['blinkerOn[0]=1', 'blinker[0].x=200', 'blinker[0].y=100', 'blinker[0].s=10', 'blinker[0].rate=10'],
    grab: [205, 105], handle: [220, 108 + 40 / 3], to: [225, 108 + 40 / 3],
    fields: { 'blinker[0].x': 210, 'blinker[0].y': 108, 'blinker[0].s': 15 }, lit: [224, 109] },
  { title: 'H.U.D Meters', name: 'Meter 1', set: ['meterOn[0]=1', 'meter[0].x=20', 'meter[0].y=200', 'meter[0].length=40', 'meter[0].thickness=3'],
    grab: [30, 201], handle: [70, 208], to: [80, 208],
    fields: { 'meter[0].x': 30, 'meter[0].y': 208, 'meter[0].length': 50 } },
  { title: 'H.U.D Radar', name: 'Radar', set: ['radarOn=1', 'radarCx=260', 'radarCy=180', 'radarR=20'],
    grab: [260, 180], handle: [290, 188], to: [300, 188],
    fields: { radarCx: 270, radarCy: 188, radarR: 30 } },
  { title: 'H.U.D Coordinate display', name: 'X Coord read-out', set: ['coordOn[0]=1', 'coordX[0]=150', 'coordY[0]=200'],
    grab: [152, 202], fields: { 'coordX[0]': 160, 'coordY[0]': 208 } },
  { title: mainTitle, name: 'Horizon', set: ['horizonItem=7', 'horizonWidth=30', 'horizonHeight=20'],
    grab: [165, 120], handle: [175, 120], to: [185, 120], fields: { horizonWidth: 50, horizonHeight: 20 } },
];
const move = [10, 8];

test('every family is outlined, named, moved and sized on the preview through its own panel', async () => {
  const dir = scratch();
  const design = path.join(dir, 'cockpit.hud');
  execFileSync(hud, ['new', design]);
  execFileSync(hud, ['set', design, 'baseSize=1', ...rows.flatMap((r) => r.set)]);
  const studio = await startStudio(design, '--size', '1280x720', '--scene', path.join(examples, 'demo-scene.json'));
  const page = await browser.newPage({ viewport: { width: 1900, height: 1000 } });
  await page.goto(studio.url);
  await panel(page, mainTitle).waitFor();
  await previewCaughtUp(page);
  const canvas = await page.locator('#overlay').boundingBox();
  const at = ([bx, by]) => [canvas.x + bx * 4 * canvas.width / 1280, canvas.y + by * 3 * canvas.height / 720];
  // With Alt held, free of snapping: the values follow the pointer exactly.
  const dragTo = async (from, to) => {
    await page.keyboard.down('Alt');
    await page.mouse.move(...at(from));
    await page.mouse.down();
    await page.mouse.move(...at(to), { steps: 6 });
    await page.mouse.up();
    await page.keyboard.up('Alt');
  };

  for (const r of rows) {
    await page.mouse.move(...at(r.grab));
    assert.equal(await page.evaluate(() => studio.hover && studio.hover.item.name), r.name, `${r.name}: named under the pointer`);
    await dragTo(r.grab, [r.grab[0] + move[0], r.grab[1] + move[1]]);
    if (r.handle) await dragTo(r.handle, r.to);
    await panel(page, r.title).waitFor();
    await previewCaughtUp(page);
    // The family's panel shows the fields, and stays open for the user.
    const values = await page.evaluate(([title, fields]) => {
      const family = studio.session.layout.families.find((f) => f.title === title);
      const item = family.items.find((i) => Object.values(i).some((p) => p.field && fields.includes(p.field)));
      const p = studio.session.panels.find((q) => q.title === title);
      return Object.fromEntries(Object.values(item).filter((ref) => fields.includes(ref.field))
        .map((ref) => [ref.field, Number(p.controls.filter((c) => c.label === ref.label)[ref.n - 1].value)]));
    }, [r.title, Object.keys(r.fields)]);
    assert.deepEqual(values, r.fields, `${r.name}: the panel's fields`);
    if (r.lit) {
      const [x, y] = [Math.round(r.lit[0] * 4), Math.round(r.lit[1] * 3)];
      const lit = await page.evaluate(([x, y]) => {
        const d = document.getElementById('preview').getContext('2d').getImageData(x - 1, y - 1, 3, 3).data;
        return d.some((v, i) => i % 4 !== 3 && v > 0);
      }, [x, y]);
      assert.ok(lit, `${r.name}: the preview draws it at ${x}, ${y}`);
    }
    if (r.title !== mainTitle) {
      await panel(page, r.title).locator('button.ok').click();
      await panel(page, r.title).waitFor({ state: 'detached' });
    }
  }
  await panel(page, mainTitle).locator('button.ok').click();
  await page.waitForFunction(() => studio.session.status === 'saved');
  const fields = show(design);
  for (const r of rows) for (const [k, v] of Object.entries(r.fields)) assert.equal(fields[k], String(v), `${r.name}: ${k} saved`);
  await page.close();
  assert.equal(await stopStudio(studio), 0);
});

// A long drag sends many edits; the field shows each newer value and never
// an older one that came back late.
test('the fields never go backwards during a drag', async () => {
  const dir = scratch();
  const design = path.join(dir, 'cockpit.hud');
  execFileSync(hud, ['new', design]);
  execFileSync(hud, ['set', design, 'baseSize=1', 'boxOn[0]=1', 'box[0].x=20', 'box[0].y=20', 'box[0].w=30', 'box[0].h=20']);
  const studio = await startStudio(design, '--size', '1280x720');
  const page = await browser.newPage({ viewport: { width: 1900, height: 1000 } });
  await page.goto(studio.url);
  await panel(page, mainTitle).waitFor();
  await previewCaughtUp(page);
  // Every value the X field shows, as the page shows it.
  await page.evaluate(() => {
    window.seenX = [];
    const watch = () => {
      const input = document.querySelector('.panel[data-title="H.U.D Boxes"] .control[data-label="X :"] input');
      if (input && (window.seenX.length === 0 || window.seenX.at(-1) !== input.value)) window.seenX.push(input.value);
      requestAnimationFrame(watch);
    };
    watch();
  });
  const canvas = await page.locator('#overlay').boundingBox();
  const at = (bx, by) => [canvas.x + bx * 4 * canvas.width / 1280, canvas.y + by * 3 * canvas.height / 720];
  await page.mouse.move(...at(30, 30));
  await page.mouse.down();
  for (let k = 1; k <= 60; ++k) await page.mouse.move(...at(30 + k, 30));
  await page.mouse.up();
  await previewCaughtUp(page);
  const seen = (await page.evaluate(() => window.seenX)).map(Number);
  assert.equal(seen.at(-1), 80);
  for (let i = 1; i < seen.length; ++i) assert.ok(seen[i] > seen[i - 1], `went back: ${seen.join(' ')}`);
  assert.equal(await control(page, 'H.U.D Boxes', 'X :').locator('input').inputValue(), '80');
  await page.close();
  assert.equal(await stopStudio(studio), 0);
});

// Snapping, free dragging with Alt, nudging with the arrows and zoom, on
// one box beside another: each row a gesture and the box's fields after.
test('drags snap to the centre lines and to other items, Alt drags freely, arrows nudge, zoom keeps the units', async () => {
  const dir = scratch();
  const design = path.join(dir, 'cockpit.hud');
  execFileSync(hud, ['new', design]);
  // Box 1 at 20, 20, 30 x 20; box 2's left edge at x = 200.
  execFileSync(hud, ['set', design, 'baseSize=1', 'boxOn[0]=1', 'box[0].x=20', 'box[0].y=20', 'box[0].w=30', 'box[0].h=20',
    'boxOn[1]=1', 'box[1].x=200', 'box[1].y=150', 'box[1].w=40', 'box[1].h=40']);
  const studio = await startStudio(design, '--size', '1280x720');
  const page = await browser.newPage({ viewport: { width: 1900, height: 1000 } });
  await page.goto(studio.url);
  await panel(page, mainTitle).waitFor();
  await previewCaughtUp(page);
  const boxes = 'H.U.D Boxes';
  const at = async (bx, by) => {
    const c = await page.locator('#overlay').boundingBox();
    return [c.x + bx * 4 * c.width / 1280, c.y + by * 3 * c.height / 720];
  };
  const box1 = async () => {
    await previewCaughtUp(page);
    return Promise.all(['X :', 'Y :'].map((l) => control(page, boxes, l).locator('input').inputValue().then(Number)));
  };
  let where = [35, 30]; // a point inside box 1, moved with it
  const dragBy = async (dx, dy, alt = false, picture = null) => {
    if (alt) await page.keyboard.down('Alt');
    await page.mouse.move(...await at(...where));
    await page.mouse.down();
    await page.mouse.move(...await at(where[0] + dx, where[1] + dy), { steps: 5 });
    const guides = await page.evaluate(() => drag && drag.guides.map((g) => g.axis));
    if (picture) {
      // The README's picture: the box selected with its handles, mid-drag,
      // its centre on the frame's centre line with the guide drawn.
      await previewCaughtUp(page);
      await page.screenshot({ path: picture });
    }
    await page.mouse.up();
    if (alt) await page.keyboard.up('Alt');
    return guides;
  };
  const rows = [
    // The box's centre (x + 15) comes within reach of the frame's centre
    // line (160) and snaps to it: x 145; down it stays free.
    { what: 'centre line', gesture: () => dragBy(123, 7, false, process.env.STUDIO_EDIT_SCREENSHOT || path.join(dir, 'editing.png')),
      box: [145, 27], guides: ['x'] },
    // Its right edge (x + 30) comes near box 2's left edge (200) across.
    { what: 'another item\'s edge', gesture: () => dragBy(23, 3), box: [170, 30], guides: ['x'] },
    { what: 'Alt: free', gesture: () => dragBy(-1, 1, true), box: [169, 31], guides: [] },
    { what: 'arrow right', gesture: () => page.keyboard.press('ArrowRight'), box: [170, 31] },
    { what: 'Shift+arrow up', gesture: () => page.keyboard.press('Shift+ArrowUp'), box: [170, 21] },
    { what: 'at 200 %', gesture: async () => { await page.selectOption('#zoom', '2');
      await page.evaluate(() => { document.getElementById('view').scrollLeft = 800; }); // the box into view
      return dragBy(-50, 3, true); }, box: [120, 24], guides: [] },
  ];
  for (const r of rows) {
    const guides = await r.gesture();
    if (r.guides) assert.deepEqual(guides, r.guides, `${r.what}: guides`);
    const box = await box1();
    assert.deepEqual(box, r.box, r.what);
    where = [box[0] + 15, box[1] + 10];
  }
  // The pointer read-out stays in base units and frame pixels when zoomed.
  await page.mouse.move(...await at(100, 60));
  assert.match(await page.locator('#pointer').textContent(), /^base 100, 60 · pixel 400, 180$/);
  await page.close();
  assert.equal(await stopStudio(studio), 0);
});

// A read-out's outline comes from the module's own drawing, measured by
// the studio: it holds every pixel the read-out draws, at each number of
// decimal places and digit size.
test('a read-out is outlined around every pixel it draws', async () => {
  const dir = scratch();
  const black = path.join(dir, 'black.png');
  execFileSync(hud, ['new', path.join(dir, 'blank.hud')]);
  execFileSync(hud, ['render', '--quiet', '--over-black', '--design', path.join(dir, 'blank.hud'),
    '--size', '640x480', '--out', black]);
  for (const [digits, size] of [[0, 0], [1, 1], [2, 2], [2, 0]]) {
    const design = path.join(dir, `readout-${digits}-${size}.hud`);
    execFileSync(hud, ['new', design]);
    execFileSync(hud, ['set', design, 'baseSize=1', 'coordItem=7', 'coordOn[1]=1', 'coordX[1]=30', 'coordY[1]=40',
      'coordRgb=255,255,255', `coordDigits=${digits}`, `digitSize=${size}`]);
    const studio = await startStudio(design, '--in', black, '--scene', path.join(examples, 'demo-scene.json'));
    const page = await browser.newPage({ viewport: { width: 1900, height: 1000 } });
    await page.goto(studio.url);
    await panel(page, mainTitle).waitFor();
    await previewCaughtUp(page);
    const { lit, outline } = await page.evaluate(() => {
      const c = document.getElementById('preview');
      const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
      const box = { left: Infinity, top: Infinity, right: -Infinity, bottom: -Infinity };
      for (let i = 0; i < d.length; i += 4) {
        if (!(d[i] || d[i + 1] || d[i + 2])) continue;
        const x = (i / 4) % c.width, y = Math.floor(i / 4 / c.width);
        Object.assign(box, { left: Math.min(box.left, x), top: Math.min(box.top, y),
          right: Math.max(box.right, x + 1), bottom: Math.max(box.bottom, y + 1) });
      }
      return { lit: box, outline: liveItems().find((i) => i.item.name === 'Y Coord read-out').outline.rect };
    });
    const where = `${digits} decimal places, digit size ${size}`;
    assert.ok(lit.right > lit.left, `${where}: the read-out is drawn`);
    assert.ok(outline.left <= lit.left && outline.top <= lit.top && outline.right >= lit.right &&
      outline.bottom >= lit.bottom, `${where}: ${JSON.stringify(outline)} holds ${JSON.stringify(lit)}`);
    await page.close();
    assert.equal(await stopStudio(studio), 0);
  }
});
