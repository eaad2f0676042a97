// The studio as an editor, in Debian's chromium: panels in view, what the
// studio saves and exports.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import { isDeepStrictEqual } from 'node:util';
import {
  hud, browser, scratch, startStudio, stopStudio, panel, control, mainTitle, families, openFamily,
} from './harness.mjs';

// Every control of every panel lies inside the window, and the page can
// reach it: none starts left of the window or ends past its right edge.
test('every control of every panel is inside the window at 1024, 1400 and 1920 px', async () => {
  const dir = scratch();
  const studio = await startStudio(path.join(dir, 'cockpit.hud'));
  for (const width of [1024, 1400, 1920]) {
    const page = await browser.newPage({ viewport: { width, height: 768 } });
    await page.goto(studio.url);
    await panel(page, mainTitle).waitFor();
    for (const title of [mainTitle, ...families.map((f) => f[0])]) {
      if (title !== mainTitle) await openFamily(page, title);
      const boxes = await panel(page, title).evaluate((p) =>
        [...p.querySelectorAll('.control, button.ok, button.cancel')].map((c) => {
          const r = c.getBoundingClientRect();
          return { label: c.dataset.label || c.textContent, left: r.left + scrollX, right: r.right + scrollX,
                   top: r.top + scrollY, bottom: r.bottom + scrollY };
        }));
      const page_ = await page.evaluate(() => ({ width: innerWidth, height: document.documentElement.scrollHeight }));
      for (const b of boxes) {
        assert.ok(b.left >= 0 && b.right <= page_.width, `${width} px: "${b.label}" of ${title} at ${b.left}-${b.right}`);
        assert.ok(b.top >= 0 && b.bottom <= page_.height, `${width} px: "${b.label}" of ${title} at rows ${b.top}-${b.bottom}`);
      }
      if (title !== mainTitle) {
        // The main panel under a sub-panel takes no clicks.
        const cancel = panel(page, mainTitle).locator('button.cancel');
        const box = await cancel.boundingBox();
        const hit = await page.evaluate(([x, y]) => {
          const e = document.elementFromPoint(x, y);
          return e ? e.closest('.panel')?.dataset.title ?? e.className : '';
        }, [box.x + box.width / 2, box.y + box.height / 2]);
        assert.notEqual(hit, mainTitle, `${width} px: the main panel is reachable under ${title}`);
        await panel(page, title).locator('button.cancel').click();
        await panel(page, title).waitFor({ state: 'detached' });
      }
    }
    await page.close();
  }
  assert.equal(await stopStudio(studio), 0);
});

// What a session leaves in the design is what `hud edit` leaves when it
// replays the session's export on the same starting file.
const field = (page, title, label, n = 0) => control(page, title, label, n).locator('input');
const close = async (page, title, which) => {
  await panel(page, title).locator(`button.${which}`).click();
  await panel(page, title).waitFor({ state: 'detached' });
};
const reopen = async (page) => {
  await page.locator('#reopen').click();
  await panel(page, mainTitle).waitFor();
};
const boxes = 'H.U.D Boxes';
async function boxOne(page, x) {
  await openFamily(page, boxes);
  await control(page, boxes, 'Box 1').locator('button').click();
  await field(page, boxes, 'X :').fill(String(x));
  await close(page, boxes, 'ok');
}

const sessions = [
  { name: 'sub-panel OK, main Cancel, on a design', existing: true, written: true,
    status: /^Cancelled: cockpit\.hud written with what the sub-panels' OK/,
    async play(page) {
      await boxOne(page, 25);
      await field(page, mainTitle, 'Horizon Height :').fill('33'); // dropped by the Cancel
      await close(page, mainTitle, 'cancel');
    } },
  { name: 'sub-panel OK, main Cancel, on a new design', existing: false, written: false,
    status: /^Cancelled: no new cockpit\.hud is made/,
    async play(page) {
      await boxOne(page, 25);
      await close(page, mainTitle, 'cancel');
    } },
  { name: 'main Cancel alone', existing: true, written: false, status: /^Cancelled: cockpit\.hud was not written/,
    async play(page) {
      await field(page, mainTitle, 'Horizon Height :').fill('33');
      await close(page, mainTitle, 'cancel');
    } },
  { name: 'two openings, OK then sub-panel Cancel and main OK', existing: true, written: true,
    status: /^Saved cockpit\.hud/,
    async play(page) {
      await field(page, mainTitle, 'Horizon Height :').fill('33');
      await close(page, mainTitle, 'ok');
      await page.waitForFunction(() => studio.session.status === 'saved');
      await reopen(page);
      await openFamily(page, boxes);
      await field(page, boxes, 'X :').fill('99');
      await close(page, boxes, 'cancel');
      await boxOne(page, 40);
      await field(page, mainTitle, 'Horizon Width :').fill('44');
      await close(page, mainTitle, 'ok');
    } },
  { name: 'three openings ending in Cancel', existing: false, written: true,
    status: /^Cancelled: cockpit\.hud written/,
    async play(page) {
      await close(page, mainTitle, 'ok'); // makes the new design
      await page.waitForFunction(() => studio.session.status === 'saved');
      await reopen(page);
      await close(page, mainTitle, 'cancel');
      await page.waitForFunction(() => studio.session.status === 'cancelled');
      await reopen(page);
      await boxOne(page, 7);
      await close(page, mainTitle, 'cancel');
    } },
];

test('what a session writes, the page says, and its export replays to the same bytes', async () => {
  for (const s of sessions) {
    const dir = scratch();
    const design = path.join(dir, 'cockpit.hud');
    if (s.existing) {
      execFileSync(hud, ['new', design]);
      execFileSync(hud, ['set', design, 'box[0].y=12']);
    }
    const start = s.existing ? readFileSync(design) : null;
    const studio = await startStudio(design);
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    await page.goto(studio.url);
    await panel(page, mainTitle).waitFor();
    await s.play(page);
    await page.waitForFunction(() => studio.session.panels.length === 0 && studio.session.status !== 'editing');
    assert.match(await page.locator('#status').textContent(), s.status, s.name);
    const script = await page.evaluate(async () => (await fetch(document.getElementById('export').href)).text());
    await page.close();
    assert.equal(await stopStudio(studio), 0);

    const after = existsSync(design) ? readFileSync(design) : null;
    assert.equal(after !== null && (start === null || !after.equals(start)), s.written, `${s.name}: written`);
    const replay = scratch();
    if (start) writeFileSync(path.join(replay, 'cockpit.hud'), start);
    writeFileSync(path.join(replay, 'session.txt'), script);
    execFileSync(hud, ['edit', 'cockpit.hud', '--script', 'session.txt'], { cwd: replay });
    const replayed = path.join(replay, 'cockpit.hud');
    assert.equal(existsSync(replayed), after !== null, `${s.name}: replay made the file`);
    if (after) assert.ok(readFileSync(replayed).equals(after), `${s.name}: replayed bytes\n${script}`);
  }
});

// Undo plays the session again without its last action: the design file,
// the panels and the preview come back to each earlier state, and redo
// goes forward through them again.
test('undo and redo return the file, the panels and the preview to each earlier state', async () => {
  const dir = scratch();
  const design = path.join(dir, 'cockpit.hud');
  execFileSync(hud, ['new', design]);
  execFileSync(hud, ['set', design, 'baseSize=1']);
  const studio = await startStudio(design, '--size', '640x480');
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  await page.goto(studio.url);
  await panel(page, mainTitle).waitFor();
  const settle = async () => {
    await page.waitForFunction(() => studio.pending === 0 && studio.session && studio.preview &&
      studio.session.sequence >= studio.lastPosted && studio.preview.sequence >= studio.lastPosted);
  };
  const state = async () => {
    await settle();
    return {
      file: existsSync(design) ? readFileSync(design).toString('hex') : null,
      panels: await page.evaluate(() => studio.session.panels.map((p) => p.title).join(' / ')),
      preview: await page.evaluate(() => {
        const d = document.getElementById('preview').getContext('2d').getImageData(0, 0, 640, 480).data;
        let h = 0;
        for (let i = 0; i < d.length; ++i) h = (h * 31 + d[i]) >>> 0;
        return h;
      }),
    };
  };
  // An undo or redo replays the session, and the previews of the actions
  // on the way may arrive first: the state must come, within a few seconds.
  const reaches = async (want, message) => {
    let got;
    for (let tries = 0; tries < 50; ++tries) {
      got = await state();
      if (isDeepStrictEqual(got, want)) return;
      await page.waitForTimeout(100);
    }
    assert.deepEqual(got, want, message);
  };
  const canvas = await page.locator('#overlay').boundingBox();
  const at = (bx, by) => [canvas.x + bx * 2 * canvas.width / 640, canvas.y + by * 2 * canvas.height / 480];
  const steps = [
    async () => field(page, mainTitle, 'Horizon Height :').fill('33'),
    async () => openFamily(page, boxes),
    async () => control(page, boxes, 'Box 1').locator('button').click(),
    async () => { // a drag is one step, however many edits it sent
      await page.mouse.move(...at(2, 2));
      await page.mouse.down();
      await page.mouse.move(...at(40, 30), { steps: 5 });
      await page.mouse.up();
    },
    async () => field(page, boxes, 'W :').fill('60'),
    async () => close(page, boxes, 'ok'),
    async () => close(page, mainTitle, 'ok'),
    async () => reopen(page),
    async () => field(page, mainTitle, 'Horizon Width :').fill('44'),
  ];
  const states = [await state()];
  for (const step of steps) {
    await step();
    states.push(await state());
  }
  assert.notEqual(states[7].file, states[0].file, 'the main OK wrote the design');
  assert.notEqual(states[4].preview, states[3].preview, 'the drag moved the box');
  for (let i = states.length - 2; i >= 0; --i) {
    await page.locator('#undo').click();
    await reaches(states[i], `undone to state ${i}`);
  }
  assert.equal(await page.locator('#undo').isDisabled(), true);
  for (let i = 1; i < states.length; ++i) {
    await page.keyboard.press(i % 2 ? 'Control+Shift+Z' : 'Control+Y');
    await reaches(states[i], `redone to state ${i}`);
  }
  // A new action after an undo drops what was undone.
  await page.keyboard.press('Control+Z');
  await state();
  await field(page, mainTitle, 'Horizon Width :').fill('55');
  await state();
  assert.equal(await page.locator('#redo').isDisabled(), true);
  await page.close();
  assert.equal(await stopStudio(studio), 0);
});
