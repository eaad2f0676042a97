// hud studio in a real browser: Debian's chromium, headless, driven through
// playwright-core against a real `hud studio` process. Every file the tests
// write is inside a temporary folder they make; the network requests go to
// this machine's own addresses only.
//
//   HUD_BINARY=build/ci/standin/hud node --test studio.test.mjs
//
// STUDIO_SCREENSHOT=FILE also keeps the page's picture there.
import { test, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, writeFileSync, existsSync, rmSync, copyFileSync } from 'node:fs';
import { tmpdir, networkInterfaces } from 'node:os';
import path from 'node:path';
import net from 'node:net';
import { chromium } from 'playwright-core';

const hud = process.env.HUD_BINARY;
assert.ok(hud, 'HUD_BINARY names the hud program');
const mainTitle = 'Kelvra Head-Up-Display (v2.5)';

const folders = [];
function scratch() {
  const dir = mkdtempSync(path.join(tmpdir(), 'hud-studio-'));
  folders.push(dir);
  return dir;
}

const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox'], // the tests run as root
});

after(async () => {
  await browser.close();
  for (const dir of folders) rmSync(dir, { recursive: true, force: true });
});

// Starts `hud studio` on a design file; resolves once it printed its URL.
function startStudio(design, ...args) {
  const child = spawn(hud, ['studio', design, '--no-open', ...args], { stdio: ['ignore', 'pipe', 'inherit'] });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  return new Promise((resolve, reject) => {
    let out = '';
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const m = out.match(/http:\/\/127\.0\.0\.1:(\d+)\/([0-9a-f]{32})\//);
      if (m) resolve({ child, exited, url: m[0], port: Number(m[1]), token: m[2] });
    });
    child.on('exit', (code) => reject(new Error(`hud studio ended (${code}) before its URL: ${out}`)));
  });
}

async function stopStudio(studio) {
  studio.child.kill('SIGTERM');
  return studio.exited;
}

const panel = (page, title) => page.locator(`.panel[data-title="${title}"]`);
const control = (page, title, label, n = 0) =>
  panel(page, title).locator(`.control[data-label="${label}"]`).nth(n);

// Waits until the panels and the preview on the page both stand after
// every edit sent.
async function previewCaughtUp(page) {
  await page.waitForFunction(() => studio.pending === 0 && studio.preview && studio.session &&
    studio.session.sequence >= studio.lastPosted && studio.preview.sequence >= studio.lastPosted &&
    !studio.preview.error);
}

async function openBoxes(page) {
  await control(page, mainTitle, 'Static Items :').locator('button').nth(1).click(); // "  Boxes  "
  await panel(page, 'H.U.D Boxes').waitFor();
}

async function pixels(page, points) {
  return page.evaluate((pts) => {
    const g = document.getElementById('preview').getContext('2d');
    return pts.map(([x, y]) => Array.from(g.getImageData(x, y, 1, 1).data));
  }, points);
}

function show(design) {
  const fields = {};
  for (const line of execFileSync(hud, ['show', design], { encoding: 'utf8' }).split('\n')) {
    const at = line.indexOf('=');
    if (at > 0) fields[line.slice(0, at)] = line.slice(at + 1);
  }
  return fields;
}

test('a box set in the panels shows in the preview, OK saves it, and the exported script replays it', async () => {
  const dir = scratch();
  const design = path.join(dir, 'cockpit.hud');
  const studio = await startStudio(design, '--size', '1280x720');
  const page = await browser.newPage({ viewport: { width: 1900, height: 1000 } });
  await page.goto(studio.url);
  await panel(page, mainTitle).waitFor();

  await openBoxes(page);
  const boxes = 'H.U.D Boxes';
  await control(page, boxes, 'Box 1').locator('button').click();
  const x = control(page, boxes, 'X :').locator('input');
  // A value that is not a 32-bit integer is marked and not sent.
  for (const bad of ['abc', '2147483648', '1.5']) {
    await x.fill(bad);
    assert.equal(await x.evaluate((e) => e.classList.contains('invalid')), true, bad);
  }
  await x.fill('20');
  assert.equal(await x.evaluate((e) => e.classList.contains('invalid')), false);
  await control(page, boxes, 'Y :').locator('input').fill('30');
  await control(page, boxes, 'W :').locator('input').fill('40');
  await control(page, boxes, 'H :').locator('input').fill('50');
  await panel(page, boxes).locator('button.ok').click();
  await panel(page, boxes).waitFor({ state: 'detached' });
  await previewCaughtUp(page);

  // Base size Low (320 x 240) at 1280 x 720: x * 4, y * 3. The outline runs
  // over columns 80 to 240 and rows 90 to 240, in the default white.
  const white = [255, 255, 255, 255];
  const on = [[80, 90], [240, 90], [80, 240], [240, 240], [160, 90], [80, 165], [240, 165], [160, 240]];
  const off = [[79, 90], [241, 90], [160, 89], [160, 241], [160, 165], [81, 91]];
  const seen = await pixels(page, [...on, ...off]);
  on.forEach((p, i) => assert.deepEqual(seen[i], white, `outline at ${p}`));
  // Without --in the demo footage lies under the HUD: anything but white.
  off.forEach((p, i) => assert.notDeepEqual(seen[on.length + i], white, `nothing at ${p}`));

  // The latency of the preview: 50 edits of a field, each timed from the
  // keystroke to the preview drawn from it.
  await openBoxes(page);
  await page.locator('#guides').check();
  const x2 = control(page, boxes, 'X :', 1).locator('input');
  await control(page, boxes, 'Box 2').locator('button').click();
  const times = [];
  for (let i = 0; i < 50; ++i) {
    const started = performance.now();
    await x2.fill(String(100 + i));
    await previewCaughtUp(page);
    times.push(performance.now() - started);
  }
  times.sort((a, b) => a - b);
  console.log(`preview latency at 1280x720 over 50 edits: median ${times[25].toFixed(1)} ms, ` +
              `worst ${times[49].toFixed(1)} ms`);
  await panel(page, boxes).locator('button.cancel').click(); // box 2 stays off
  await panel(page, boxes).waitFor({ state: 'detached' });

  await panel(page, mainTitle).locator('button.ok').click();
  await page.waitForFunction(() => studio.session && studio.session.status === 'saved');
  assert.match(await page.locator('#status').textContent(), /Saved cockpit\.hud/);
  const fields = show(design);
  assert.deepEqual(
    ['boxOn[0]', 'box[0].x', 'box[0].y', 'box[0].w', 'box[0].h', 'boxOn[1]', 'box[1].x'].map((k) => fields[k]),
    ['1', '20', '30', '40', '50', '0', '0']);

  // "Export script" replays through hud edit to the same bytes.
  const script = await page.evaluate(async () => (await fetch(document.getElementById('export').href)).text());
  const replay = scratch();
  writeFileSync(path.join(replay, 'session.txt'), script);
  execFileSync(hud, ['edit', 'replayed.hud', '--script', 'session.txt'], { cwd: replay });
  assert.ok(readFileSync(path.join(replay, 'replayed.hud')).equals(readFileSync(design)));

  // The options open again on the saved design.
  await page.locator('#reopen').click();
  await panel(page, mainTitle).waitFor();
  await page.close();
  assert.equal(await stopStudio(studio), 0);
});

test('a drag moves the row under the pointer, a closed tab keeps the panels, and Cancel keeps the sub-panel\'s OK', async () => {
  const dir = scratch();
  const design = path.join(dir, 'cockpit.hud');
  execFileSync(hud, ['new', design]);
  execFileSync(hud, ['set', design, 'boxOn[0]=1', 'box[0].x=20', 'box[0].y=30', 'box[0].w=40', 'box[0].h=50']);
  const before = readFileSync(design);
  const studio = await startStudio(design, '--size', '1280x720');
  let page = await browser.newPage({ viewport: { width: 1900, height: 1000 } });
  await page.goto(studio.url);
  await panel(page, mainTitle).waitFor();
  await openBoxes(page);
  await previewCaughtUp(page);

  // From inside box 1 (base 30, 40) by 10 base units right and down.
  const canvas = await page.locator('#overlay').boundingBox();
  const at = (bx, by) => [canvas.x + bx * 4 * canvas.width / 1280, canvas.y + by * 3 * canvas.height / 720];
  await page.mouse.move(...at(30, 40));
  await page.mouse.down();
  await page.mouse.move(...at(35, 45), { steps: 3 });
  await page.mouse.move(...at(40, 50), { steps: 3 });
  await page.mouse.up();
  await previewCaughtUp(page);
  const boxes = 'H.U.D Boxes';
  assert.equal(await control(page, boxes, 'X :').locator('input').inputValue(), '30');
  assert.equal(await control(page, boxes, 'Y :').locator('input').inputValue(), '40');
  assert.equal(await control(page, boxes, 'W :').locator('input').inputValue(), '40');
  // Dragging the right edge sets the width alone.
  await page.mouse.move(...at(70, 60));
  await page.mouse.down();
  await page.mouse.move(...at(80, 60), { steps: 3 });
  await page.mouse.up();
  await previewCaughtUp(page);
  assert.equal(await control(page, boxes, 'W :').locator('input').inputValue(), '50');
  assert.equal(await control(page, boxes, 'X :').locator('input').inputValue(), '30');
  // The pointer's place in base units and frame pixels.
  await page.mouse.move(...at(100, 60));
  assert.match(await page.locator('#pointer').textContent(), /^base 100, 60 · pixel 400, 180$/);

  // The tab goes away mid-edit; a new one finds the panels as they stand.
  await page.close();
  page = await browser.newPage({ viewport: { width: 1900, height: 1000 } });
  await page.goto(studio.url);
  await panel(page, boxes).waitFor();
  assert.equal(await control(page, boxes, 'X :').locator('input').inputValue(), '30');
  await panel(page, boxes).locator('button.ok').click();
  await panel(page, boxes).waitFor({ state: 'detached' });

  // A file name that leaves the design's folder is refused in the page.
  for (const name of ['../elsewhere.hud', '/tmp/elsewhere.hud']) {
    const save = control(page, mainTitle, 'Save HUD');
    await save.locator('input').fill(name);
    await save.locator('input').press('Enter');
    await page.locator('#messages li', { hasText: `refused "${name}"` }).waitFor();
  }
  assert.equal(existsSync(path.join(dir, '..', 'elsewhere.hud')), false);

  await panel(page, mainTitle).locator('button.cancel').click();
  await page.waitForFunction(() => studio.session && studio.session.status === 'cancelled');
  // The Boxes panel's OK stored the drag in the instance, and the Cancel of
  // the main panel keeps it, as `hud edit` does.
  assert.ok(!readFileSync(design).equals(before), 'the sub-panel\'s OK is written');
  const fields = show(design);
  assert.deepEqual(['box[0].x', 'box[0].y', 'box[0].w', 'box[0].h'].map((k) => fields[k]), ['30', '40', '50', '50']);
  await page.close();
  assert.equal(await stopStudio(studio), 0);
});

test('the slider moves the live items, caught up from the first frame', async () => {
  const dir = scratch();
  const design = path.join(dir, 'demo.hud');
  execFileSync(hud, ['new', '--demo', design]);
  const before = readFileSync(design);
  const examples = path.join(path.dirname(new URL(import.meta.url).pathname), '..', '..', 'examples');
  const studio = await startStudio(design, '--scene', path.join(examples, 'demo-scene.json'), '--size', '1280x720');
  const page = await browser.newPage({ viewport: { width: 1900, height: 1000 } });
  await page.goto(studio.url);
  await panel(page, mainTitle).waitFor();
  await previewCaughtUp(page);
  const frameImage = () => page.evaluate(() => {
    const c = document.getElementById('preview');
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data.filter((_, i) => i % 97 === 0));
  });
  const first = await frameImage();
  assert.equal(await page.evaluate(() => studio.preview.frame), 0);
  await page.locator('#frame').fill('40');
  await page.waitForFunction(() => studio.preview && studio.preview.frame === 40);
  assert.notDeepEqual(await frameImage(), first, 'frame 40 differs from frame 0');
  assert.equal(await page.locator('#frame-number').textContent(), '40');

  // The page's picture for the README: the demo design at frame 40 with
  // the Boxes panel open and the guides drawn.
  await openBoxes(page);
  await page.locator('#guides').check();
  await previewCaughtUp(page);
  await page.mouse.move(1200, 400);
  await page.screenshot({ path: process.env.STUDIO_SCREENSHOT || path.join(dir, 'studio.png') });
  await page.close();
  assert.equal(await stopStudio(studio), 0);
  assert.ok(readFileSync(design).equals(before), 'ended without OK: nothing written');
});

test('"Show alpha" shows the overlay that hud render --overlay writes', async () => {
  const dir = scratch();
  const design = path.join(dir, 'tboxes.hud');
  const examples = path.join(path.dirname(new URL(import.meta.url).pathname), '..', '..', 'examples');
  copyFileSync(path.join(examples, 'designs', 'tboxes.hud'), design);
  const overlay = execFileSync(hud, ['render', '--quiet', '--overlay', '--design', design,
    '--size', '320x240', '--out', '-']);
  // A tint of each transparency, left to right, and a point beside them.
  const points = [[40, 100], [110, 100], [190, 100], [260, 100], [5, 5]];
  const expected = points.map(([x, y]) => Array.from(overlay.subarray((y * 320 + x) * 4, (y * 320 + x) * 4 + 4)));
  assert.deepEqual(expected.map((p) => p[3]), [255, 192, 128, 64, 0], 'the overlay has the tints\' opacities');

  const studio = await startStudio(design, '--size', '320x240');
  const page = await browser.newPage({ viewport: { width: 1900, height: 1000 } });
  await page.goto(studio.url);
  await panel(page, mainTitle).waitFor();
  await previewCaughtUp(page);
  await page.locator('#alpha').check();
  await page.waitForFunction((alphas) => {
    const g = document.getElementById('preview').getContext('2d');
    return alphas.every(([x, y, a]) => g.getImageData(x, y, 1, 1).data[3] === a);
  }, points.map(([x, y], i) => [x, y, expected[i][3]]));
  const seen = await pixels(page, points);
  seen.forEach((p, i) => {
    // The canvas keeps colour premultiplied: a step or two off in the colour.
    for (let c = 0; c < 3 && expected[i][3] > 0; ++c)
      assert.ok(Math.abs(p[c] - expected[i][c]) <= 2, `${points[i]}: ${p} against ${expected[i]}`);
  });
  await page.locator('#alpha').uncheck();
  await page.waitForFunction(() => document.getElementById('preview').getContext('2d').getImageData(5, 5, 1, 1).data[3] === 255);
  await page.close();
  assert.equal(await stopStudio(studio), 0);
});

// One raw HTTP request, so Host and Origin are exactly what the row says.
function request(address, port, lines) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: address, port, timeout: 2000 });
    let answer = '';
    socket.on('connect', () => socket.write(lines.join('\r\n') + '\r\n\r\n'));
    socket.on('data', (d) => { answer += d; });
    socket.on('end', () => resolve(answer));
    socket.on('timeout', () => { socket.destroy(); resolve('timeout'); });
    socket.on('error', (e) => resolve(e.code));
  });
}

test('requests without the token, from another Host or Origin, or to another address are refused', async () => {
  const dir = scratch();
  const studio = await startStudio(path.join(dir, 'cockpit.hud'));
  const host = `127.0.0.1:${studio.port}`, page = `/${studio.token}/`;
  const wrong = `/${studio.token.replace(/^./, (c) => (c === 'a' ? 'b' : 'a'))}/`;
  const rows = [
    ['the page', page, host, null, 200],
    ['no token', '/', host, null, 403],
    ['a wrong token', wrong, host, null, 403],
    ['a foreign Host', page, `attacker.example:${studio.port}`, null, 403],
    ['a foreign Origin', page, host, 'http://attacker.example', 403],
    ['its own Origin', page, host, `http://${host}`, 200],
  ];
  for (const [what, target, hostHeader, origin, status] of rows) {
    const lines = [`GET ${target} HTTP/1.1`, `Host: ${hostHeader}`, 'Connection: close'];
    if (origin) lines.push(`Origin: ${origin}`);
    const answer = await request('127.0.0.1', studio.port, lines);
    assert.match(answer, new RegExp(`^HTTP/1\\.1 ${status} `), what);
  }
  const others = Object.values(networkInterfaces()).flat()
    .filter((a) => a.family === 'IPv4' && !a.address.startsWith('127.')).map((a) => a.address);
  for (const address of [...others, '127.0.0.2']) {
    const answer = await request(address, studio.port, [`GET ${page} HTTP/1.1`, `Host: ${host}`]);
    assert.ok(!answer.startsWith('HTTP/'), `${address} answered`);
  }
  assert.equal(await stopStudio(studio), 0);
});
