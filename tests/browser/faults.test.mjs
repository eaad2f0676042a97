// The studio's page when the design changes on disk during a session and
// when the preview fails: what it says, and what it offers.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { readFileSync, existsSync } from 'node:fs';
import {
  hud, browser, scratch, startStudio, stopStudio, panel, control, mainTitle,
} from './harness.mjs';

const field = (page, title, label) => control(page, title, label).locator('input').first();

test('a change on disk is kept, and the page offers to save the result under another name', async () => {
  const dir = scratch();
  const design = path.join(dir, 'cockpit.hud');
  execFileSync(hud, ['new', design]);
  const studio = await startStudio(design);
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.goto(studio.url);
  await panel(page, mainTitle).waitFor();
  execFileSync(hud, ['set', design, 'box[0].y=12']); // while the studio has it open
  const theirs = readFileSync(design);

  await field(page, mainTitle, 'Horizon Height :').fill('33');
  await panel(page, mainTitle).locator('button.ok').click();
  await page.waitForFunction(() => studio.session.status === 'conflict');
  assert.match(await page.locator('#status').textContent(),
    /^cockpit\.hud was changed on disk since the studio read it: nothing was written/);
  assert.ok(readFileSync(design).equals(theirs));
  assert.equal(await page.locator('#reload').isVisible(), true);

  page.once('dialog', (dialog) => dialog.accept('mine.hud'));
  await page.locator('#save-as').click();
  await page.waitForFunction(() => studio.session.status === 'saved');
  assert.match(await page.locator('#status').textContent(), /^Saved the result as mine\.hud/);
  assert.equal(await page.locator('#save-as').isVisible(), false);
  assert.ok(existsSync(path.join(dir, 'mine.hud')));
  assert.ok(readFileSync(design).equals(theirs));
  await page.close();
  assert.equal(await stopStudio(studio), 0);
});

test('a frame the input lacks is said under the preview, and the next good one shows again', async () => {
  const dir = scratch();
  execFileSync(hud, ['render', '--quiet', '--size', '64x48', '--frames', '0-2', '--out',
    path.join(dir, 'f_%04d.png')]);
  const studio = await startStudio(path.join(dir, 'cockpit.hud'), '--in', path.join(dir, 'f_%04d.png'),
    '--frames', '0-5');
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.goto(studio.url);
  await panel(page, mainTitle).waitFor();
  const show = async (frame) => page.evaluate((n) => {
    const slider = document.getElementById('frame');
    slider.value = n;
    slider.dispatchEvent(new Event('input'));
  }, frame);
  await show(5);
  await page.waitForFunction(() => studio.preview && studio.preview.frame === 5);
  assert.match(await page.locator('#preview-status').textContent(), /f_0005\.png: no such file/);
  assert.equal(await page.locator('#preview-status').getAttribute('class'), 'error');
  await show(1);
  await page.waitForFunction(() => studio.preview && studio.preview.frame === 1 && !studio.preview.error);
  assert.match(await page.locator('#preview-status').textContent(), /^frame 1 · /);
  await page.close();
  assert.equal(await stopStudio(studio), 0);
});
