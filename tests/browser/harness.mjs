// What every browser test of the studio needs: Debian's chromium through
// playwright-core, `hud studio` started on a design in a temporary folder
// the tests make, and the page's panels and preview.
import { after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const hud = process.env.HUD_BINARY;
assert.ok(hud, 'HUD_BINARY names the hud program');
export const mainTitle = 'Kelvra Head-Up-Display (v2.5)';
export const examples = path.join(path.dirname(new URL(import.meta.url).pathname), '..', '..', 'examples');

const folders = [];
export function scratch() {
  const dir = mkdtempSync(path.join(tmpdir(), 'hud-studio-'));
  folders.push(dir);
  return dir;
}

export const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox'], // the tests run as root
});

after(async () => {
  await browser.close();
  for (const dir of folders) rmSync(dir, { recursive: true, force: true });
});

// Starts `hud studio` on a design file; resolves once it printed its URL.
export function startStudio(design, ...args) {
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

export async function stopStudio(studio) {
  studio.child.kill('SIGTERM');
  return studio.exited;
}

export const panel = (page, title) => page.locator(`.panel[data-title="${title}"]`);
export const control = (page, title, label, n = 0) =>
  panel(page, title).locator(`.control[data-label="${label}"]`).nth(n);

// Waits until the panels and the preview on the page both stand after
// every edit sent.
export async function previewCaughtUp(page) {
  await page.waitForFunction(() => studio.pending === 0 && studio.preview && studio.session &&
    studio.session.sequence >= studio.lastPosted && studio.preview.sequence >= studio.lastPosted &&
    !studio.preview.error);
}

// The launchers of the main panel: the choice and its item for each family.
export const families = [
  ['H.U.D Lines', 'Static Items :', 0], ['H.U.D Boxes', 'Static Items :', 1],
  ['H.U.D Circles', 'Static Items :', 2], ['H.U.D Crosses', 'Static Items :', 3],
  ['H.U.D Transparent Boxes', 'Static Items :', 4], ['H.U.D Animated Blinkers', 'Animated Items :', 0],
  ['H.U.D Meters', 'Animated Items :', 1], ['H.U.D Radar', 'Animated Items :', 2],
  ['H.U.D Coordinate display', 'Animated Items :', 3],
];

export async function openFamily(page, title) {
  const [, launcher, item] = families.find((f) => f[0] === title);
  await control(page, mainTitle, launcher).locator('button').nth(item).click();
  await panel(page, title).waitFor();
}

export async function pixels(page, points) {
  return page.evaluate((pts) => {
    const g = document.getElementById('preview').getContext('2d');
    return pts.map(([x, y]) => Array.from(g.getImageData(x, y, 1, 1).data));
  }, points);
}

export function show(design) {
  const fields = {};
  for (const line of execFileSync(hud, ['show', design], { encoding: 'utf8' }).split('\n')) {
    const at = line.indexOf('=');
    if (at > 0) fields[line.slice(0, at)] = line.slice(at + 1);
  }
  return fields;
}
