// The studio as an editor, in Debian's chromium: panels in view, what the
// studio saves and exports.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import {
  browser, scratch, startStudio, stopStudio, panel, mainTitle, families, openFamily,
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
