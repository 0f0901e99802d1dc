// The page as players meet it, for a look by eye: Chromium at a 1920 x 1080
// and a 1366 x 768 desktop and on a 390 x 844 phone with touch, upright and
// on its side. For each it prints where the picture and the on-screen keys
// are, checks that nothing needs scrolling, that the touch keys show on the
// phone and not on the desktop, and that the page said nothing wrong, and
// leaves a screenshot in OUT.
//
//   node tests/manual/web-look.mjs [OUT]
//
// Needs `make web` (build/web) and playwright-core in build/web-node, as
// tests/web/run.sh installs it; chromium from CHROMIUM or the PATH. OUT
// defaults to build/web-look. Exits 1 when a check fails.
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const out = path.resolve(process.argv[2] ?? path.join(repo, 'build/web-look'));
const { serve } = await import(path.join(repo, 'tests/web/serve.mjs'));
const { launchChromium, webRoot } = await import(path.join(repo, 'tests/web/chromium.mjs'));

const looks = [
  ['desktop-1920x1080', { viewport: { width: 1920, height: 1080 } }],
  ['desktop-1366x768', { viewport: { width: 1366, height: 768 } }],
  ['phone', { viewport: { width: 390, height: 844 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 }],
  ['phone-on-its-side', { viewport: { width: 844, height: 390 }, hasTouch: true, isMobile: true, deviceScaleFactor: 3 }],
];

mkdirSync(out, { recursive: true });
const { server, url } = await serve({ root: webRoot, port: 0, mounts: {} });
const base = url.replace(/\/$/, '');
const browser = await launchChromium();

let failed = false;
const check = (ok, what) => {
  if (!ok) {
    failed = true;
    console.log(`  FAIL: ${what}`);
  }
};

for (const [name, options] of looks) {
  const context = await browser.newContext(options);
  const page = await context.newPage();
  const said = [];
  page.on('pageerror', (error) => said.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error' || message.type() === 'warning') said.push(message.text());
  });
  await page.goto(`${base}/`);
  await page.waitForFunction(() => document.getElementById('screen').width > 0);
  await page.waitForTimeout(1000);
  const padBefore = await page.evaluate(() => document.getElementById('pad').hidden);
  if (options.hasTouch) {
    await page.touchscreen.tap(5, 5);
    await page.waitForTimeout(300);
  }
  const seen = await page.evaluate(() => {
    const box = (id) => {
      const element = document.getElementById(id);
      if (element.hidden) return null;
      const r = element.getBoundingClientRect();
      return [r.x, r.y, r.width, r.height].map(Math.round);
    };
    const root = document.documentElement;
    return {
      picture: box('screen'),
      keys: box('pad'),
      scrolls: root.scrollHeight > innerHeight || root.scrollWidth > innerWidth,
    };
  });
  const [x, y, w, h] = seen.picture;
  console.log(
    `${name}: picture ${w} x ${h} at ${x},${y}` +
      (seen.keys ? `; keys ${seen.keys[2]} x ${seen.keys[3]} at ${seen.keys[0]},${seen.keys[1]}` : ''),
  );
  check(!seen.scrolls, 'the page needs scrolling');
  check(options.hasTouch || padBefore, 'the touch keys show on a computer without a touch');
  check(!options.hasTouch || seen.keys, 'no touch keys after a touch');
  check(said.length === 0, `the page said: ${said.join(' | ')}`);
  await page.screenshot({ path: path.join(out, `${name}.png`) });
  await context.close();
}

await browser.close();
server.close();
console.log(`screenshots in ${out}`);
process.exit(failed ? 1 : 0);
