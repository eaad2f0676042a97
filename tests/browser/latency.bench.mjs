// The preview's latency, a benchmark rather than a test: 50 edits of a
// box's X field, each timed from the keystroke to the preview drawn from
// it, at 1280 x 720 and 1920 x 1080. Prints median and worst.
//
//   HUD_BINARY=build/release/standin/hud node --test tests/browser/latency.bench.mjs
import { test } from 'node:test';
import path from 'node:path';
import { execFileSync } from 'node:child_process';
import {
  hud, browser, scratch, startStudio, stopStudio, panel, control, mainTitle, openFamily, previewCaughtUp,
} from './harness.mjs';

for (const size of ['1280x720', '1920x1080']) {
  test(`preview latency at ${size}`, async () => {
    const design = path.join(scratch(), 'cockpit.hud');
    execFileSync(hud, ['new', '--demo', design]);
    const studio = await startStudio(design, '--size', size);
    const page = await browser.newPage({ viewport: { width: 1900, height: 1000 } });
    await page.goto(studio.url);
    await panel(page, mainTitle).waitFor();
    await openFamily(page, 'H.U.D Boxes');
    await control(page, 'H.U.D Boxes', 'Box 2').locator('button').click();
    const x = control(page, 'H.U.D Boxes', 'X :', 1).locator('input');
    await previewCaughtUp(page);
    const times = [];
    for (let i = 0; i < 50; ++i) {
      const started = performance.now();
      await x.fill(String(100 + i));
      await previewCaughtUp(page);
      times.push(performance.now() - started);
    }
    times.sort((a, b) => a - b);
    console.log(`preview latency at ${size} over 50 edits: median ${((times[24] + times[25]) / 2).toFixed(1)} ms, ` +
                `worst ${times[49].toFixed(1)} ms`);
    await page.close();
    await stopStudio(studio);
  });
}
