// The user's footage and data under the preview, in Debian's chromium: a
// video at the frame under the slider, an image sequence numbered from 1,
// and without --in or --scene the demo's footage and objects.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import { readdirSync, renameSync } from 'node:fs';
import {
  hud, browser, scratch, startStudio, stopStudio, panel, control, mainTitle, openFamily, previewCaughtUp,
} from './harness.mjs';

const previewImage = (page) => page.evaluate(() => {
  const c = document.getElementById('preview');
  return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
});

async function atFrame(page, frame) {
  await page.locator('#frame').fill(String(frame));
  await page.waitForFunction((f) => studio.preview && studio.preview.frame === f && !studio.preview.error, frame);
  return previewImage(page);
}

test('a video shows the frame under the slider, the same as its frames as a sequence numbered from 1', async () => {
  const dir = scratch();
  const clip = path.join(dir, 'clip.mp4');
  execFileSync(hud, ['render', '--demo', '--size', '320x240', '--frames', '0-29', '--out', clip]);
  execFileSync(hud, ['new', path.join(dir, 'empty.hud')]);
  // The decoded frames as lossless files, renumbered from 1.
  execFileSync(hud, ['render', '--design', path.join(dir, 'empty.hud'), '--in', clip, '--out', path.join(dir, 'f%03d.png')]);
  for (const name of readdirSync(dir).filter((n) => /^f\d{3}\.png$/.test(n)).sort().reverse()) {
    const n = Number(name.slice(1, 4));
    renameSync(path.join(dir, name), path.join(dir, `f${String(n + 1).padStart(3, '0')}.png`));
  }
  const seen = {};
  for (const [what, input, offset] of [['video', clip, 0], ['sequence', path.join(dir, 'f%03d.png'), 1]]) {
    const studio = await startStudio(path.join(dir, 'empty.hud'), '--in', input);
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    await page.goto(studio.url);
    await panel(page, mainTitle).waitFor();
    await previewCaughtUp(page);
    assert.deepEqual(await page.evaluate(() => [Number(document.getElementById('frame').min), Number(document.getElementById('frame').max)]),
      [offset, 29 + offset], `${what}: the slider runs over its frames`);
    seen[what] = [];
    for (const frame of [3, 15, 28]) seen[what].push(await atFrame(page, frame + offset));
    await page.close();
    assert.equal(await stopStudio(studio), 0);
  }
  for (let k = 0; k < 3; ++k) assert.ok(seen.video[k].every((v, i) => v === seen.sequence[k][i]), `frame ${k}: video and sequence agree`);
  assert.notDeepEqual(seen.video[0], seen.video[1], 'the video is not its first frame everywhere');
  assert.notDeepEqual(seen.video[1], seen.video[2]);
});

test('a new design without --in or --scene shows live items over the demo footage', async () => {
  const dir = scratch();
  const studio = await startStudio(path.join(dir, 'new.hud'), '--size', '640x480');
  const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
  await page.goto(studio.url);
  await panel(page, mainTitle).waitFor();
  await previewCaughtUp(page);
  assert.match(await page.locator('#footage').textContent(), /demo footage.*demo scene's objects/);
  const meters = 'H.U.D Meters';
  await openFamily(page, meters);
  await control(page, meters, 'Meter 1').locator('button').click();
  for (const [label, value] of [['X :', '20'], ['Y :', '100'], ['M :', '60'], ['T :', '4']]) {
    await control(page, meters, label).locator('input').fill(value);
  }
  await control(page, meters, 'Meter Control :').locator('select').selectOption({ label: 'Plane' });
  await previewCaughtUp(page);
  const image = await previewImage(page);
  const at = (x, y) => image.slice((y * 640 + x) * 4, (y * 640 + x) * 4 + 4);
  // Base Low on 640 x 480: 2 pixels a unit. The bar starts at (40, 200) in
  // the meter's white; the footage around it is not black.
  assert.deepEqual(at(42, 200), [255, 255, 255, 255]);
  assert.ok(image.some((v, i) => i % 4 !== 3 && v > 0 && v < 255), 'the demo footage is under the HUD');
  await page.close();
  assert.equal(await stopStudio(studio), 0);
});
