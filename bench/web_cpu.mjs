// The browser host's cost, in headless Chromium (see docs/PERFORMANCE.md):
//   - the page's main-thread share of the wall clock while it plays (RETURN
//     to start, SPACE held and released in turns, RETURN again after each game
//     over), from Chromium's own counter of task time (CDP Performance
//     TaskDuration), and the whole renderer process's processor time (CDP
//     SystemInfo), which adds the audio thread, the compositor and the rest;
//   - the same with nobody at the keys (the title screen);
//   - a 60 s game replayed flat out (?speed=0): how many times faster than
//     real time the WebAssembly machine can run;
//   - the size of porutanga.wasm, as served and gzipped.
//
//   node bench/web_cpu.mjs      (bench/web_cpu.sh builds and installs first)
import { mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { gzipSync } from 'node:zlib';
import { launchChromium, webRoot } from '../tests/web/chromium.mjs';
import { serve } from '../tests/web/serve.mjs';

const playSeconds = Number(process.env.SECONDS_OF_PLAY ?? 30);
const idleSeconds = Number(process.env.SECONDS_IDLE ?? 10);

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// The 60 s game of the headless speed benchmark, as a script.
function gameScript(seconds) {
  const lines = [`# ${seconds} s of play for the web speed benchmark`];
  for (let t = 1000; t < (seconds - 1) * 1000; t += 400) {
    if (t % 8000 === 1000) lines.push(`${t}ms tap RETURN 150ms`);
    lines.push(`${t + 200}ms press SPACE`, `${t + 360}ms release SPACE`);
  }
  lines.push(`${seconds}s end`);
  return `${lines.join('\n')}\n`;
}

const scripts = mkdtempSync(path.join(tmpdir(), 'porutanga-bench-'));
writeFileSync(path.join(scripts, 'game60.scn'), gameScript(60));
const { server, url } = await serve({ root: webRoot, mounts: { '/bench': scripts } });
const browser = await launchChromium();
const systemInfo = await browser.newBrowserCDPSession();

async function rendererCpu() {
  const { processInfo } = await systemInfo.send('SystemInfo.getProcessInfo');
  return processInfo.filter((p) => p.type === 'renderer').reduce((sum, p) => sum + p.cpuTime, 0);
}

async function measure(page, seconds, act) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'timeTicks' });
  const metrics = async () => {
    const { metrics: list } = await cdp.send('Performance.getMetrics');
    return Object.fromEntries(list.map((m) => [m.name, m.value]));
  };
  const before = await metrics();
  const cpuBefore = await rendererCpu();
  const wallBefore = performance.now();
  await act(seconds);
  const after = await metrics();
  const cpuAfter = await rendererCpu();
  const wall = (performance.now() - wallBefore) / 1000;
  return {
    wall,
    main: (after.TaskDuration - before.TaskDuration) / wall,
    script: (after.ScriptDuration - before.ScriptDuration) / wall,
    renderer: (cpuAfter - cpuBefore) / wall,
  };
}

async function openLive() {
  const page = await browser.newPage({ viewport: { width: 1400, height: 1000 } });
  await page.goto(url);
  await page.waitForFunction(() => window.porutanga?.state === 'running');
  await sleep(1000);
  return page;
}

const percent = (x) => `${(100 * x).toFixed(1)} %`;
function report(what, m) {
  console.log(
    `web ${what}: main thread ${percent(m.main)} of ${m.wall.toFixed(1)} s ` +
      `(script ${percent(m.script)}), renderer process ${percent(m.renderer)} of one core`,
  );
}

try {
  // Playing, with the sound on (the first key is the gesture).
  const playing = await openLive();
  report(
    `playing (${playSeconds} s, 4:3, fit scale, sound on)`,
    await measure(playing, playSeconds, async (seconds) => {
      const end = performance.now() + seconds * 1000;
      for (let t = 0; performance.now() < end; t += 400) {
        if (t % 8000 === 0) await playing.keyboard.press('Enter', { delay: 150 });
        await sleep(200);
        await playing.keyboard.down('Space');
        await sleep(160);
        await playing.keyboard.up('Space');
        await sleep(40);
      }
    }),
  );
  const played = await playing.evaluate(() => window.porutanga.samplesPlayed);
  await playing.close();

  const idle = await openLive();
  report(
    `title screen (${idleSeconds} s, nobody at the keys)`,
    await measure(idle, idleSeconds, (seconds) => sleep(seconds * 1000)),
  );
  await idle.close();

  const fast = await browser.newPage();
  const started = performance.now();
  await fast.goto(`${url}?replay=bench/game60.scn&speed=0&mute=1`);
  await fast.waitForFunction(() => window.porutanga?.state === 'ended', null, { timeout: 600000 });
  const seconds = (performance.now() - started) / 1000;
  const end = await fast.evaluate(() => window.porutanga.end);
  if (end.how !== 'ended') throw new Error(`the replay ended with ${JSON.stringify(end)}`);
  console.log(
    `web replay flat out: 60 s of machine time in ${seconds.toFixed(2)} s (page load included): ` +
      `${(60 / seconds).toFixed(0)} x real time`,
  );
  await fast.close();

  const wasm = readFileSync(path.join(webRoot, 'porutanga.wasm'));
  const js = statSync(path.join(webRoot, 'porutanga.js')).size;
  console.log(
    `web size: porutanga.wasm ${wasm.length} bytes (${gzipSync(wasm, { level: 9 }).length} gzipped), ` +
      `porutanga.js ${js} bytes; beeper samples sent while playing: ${played}`,
  );
} finally {
  await browser.close();
  server.close();
  rmSync(scripts, { recursive: true, force: true });
}
