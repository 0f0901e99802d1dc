// The page beside its floor, the window and a blank page, in turns, in one
// headless Chromium (see docs/PERFORMANCE.md):
//   blank   about:blank, nothing at all
//   floor   bench/web_floor/: only what the game's page must do (a 640 x 400
//           canvas updated at the game's present times in its rectangles,
//           at the page's fill scale, and a square wave through Web Audio)
//   page    the game's page replaying the long flight at its pace, sound on
//   window  the window playing the same flight (SDL's offscreen video and
//           dummy sound, as bench/flight.sh), for the ratio the goal names
// For each Chromium turn: every Chromium process's processor time over the
// turn's wall time, by kind (browser, renderer, GPU, utility: the audio
// service among them), from /proc, and the renderer's wake-ups a second
// (its threads' voluntary context switches). The window's figure is its
// whole run's (all threads), from porutanga_bench_run.
//
//   node bench/web_floor.mjs EXE TOOLS PRESENTS FLIGHT   (bench/web_floor.sh prepares them)
//   TURNS=3 SECONDS=10 by default; PARTS=1 adds the floor's picture alone
//   and its sound alone; BEFORE=DIR adds the page built in DIR (another
//   build's build/web), served the same way, as "before".
import { execFileSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { launchChromium, webRoot } from '../tests/web/chromium.mjs';
import { serve } from '../tests/web/serve.mjs';

const [exe, tools, presents, flight] = process.argv.slice(2);
const turns = Number(process.env.TURNS ?? 3);
const seconds = Number(process.env.SECONDS ?? 10);
const here = path.dirname(fileURLToPath(import.meta.url));
const tick = 100; // clock ticks a second in /proc's times (USER_HZ)

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));
const load = () => readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');

const mount = mkdtempSync(path.join(tmpdir(), 'porutanga-floor-'));
cpSync(path.join(here, 'web_floor'), path.join(mount, 'floor'), { recursive: true });
cpSync(presents, path.join(mount, 'floor', 'presents.txt'));
cpSync(flight, path.join(mount, 'flight.scn'));
// PORT=N serves on N (and the page before on N + 1); any free port by default.
const port = Number(process.env.PORT ?? 0);
const { server, url } = await serve({ root: webRoot, port, mounts: { '/bench': mount } });
const before = process.env.BEFORE
  ? await serve({
      root: path.resolve(process.env.BEFORE),
      port: port && port + 1,
      mounts: { '/bench': mount },
    })
  : null;
// GPU=1: Chromium as it starts by default, without --disable-gpu.
const browser = await launchChromium({ gpu: process.env.GPU === '1' });
const cdp = await browser.newBrowserCDPSession();

// Processor ticks and voluntary switches of one process, all its threads.
function sample(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    const cpu = Number(fields[11]) + Number(fields[12]);
    let switches = 0;
    for (const task of readdirSync(`/proc/${pid}/task`)) {
      const status = readFileSync(`/proc/${pid}/task/${task}/status`, 'utf8');
      switches += Number(/voluntary_ctxt_switches:\s+(\d+)/.exec(status)[1]);
    }
    return { cpu, switches };
  } catch {
    return null;
  }
}

async function processes() {
  const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
  return processInfo.map((p) => ({ pid: p.id, type: p.type }));
}

async function snapshot() {
  const out = new Map();
  for (const p of await processes()) {
    const s = sample(p.pid);
    if (s) out.set(p.pid, { ...s, type: p.type });
  }
  return out;
}

// What each kind of process took between two snapshots, a share of one
// core, and the renderers' wake-ups a second.
function between(before, after, wall) {
  const kinds = {};
  let wakes = 0;
  for (const [pid, a] of after) {
    const b = before.get(pid) ?? { cpu: 0, switches: 0 };
    kinds[a.type] = (kinds[a.type] ?? 0) + (a.cpu - b.cpu) / tick / wall;
    if (a.type === 'renderer') wakes += (a.switches - b.switches) / wall;
  }
  const total = Object.values(kinds).reduce((x, y) => x + y, 0);
  return { kinds, total, wakes };
}

const page = await browser.newPage({ viewport: { width: 1366, height: 768 } });

async function turn(what, address, ready) {
  await page.goto(address);
  await ready();
  const counts = () =>
    page.evaluate(() => {
      const p = window.porutanga;
      return p
        ? { waits: p.waits, presents: p.presents, samples: p.samplesPlayed, rests: p.soundRests }
        : null;
    });
  const before = await snapshot();
  const countsBefore = await counts();
  const t0 = performance.now();
  const l = load();
  await sleep(seconds * 1000);
  const after = await snapshot();
  const wall = (performance.now() - t0) / 1000;
  const countsAfter = await counts();
  // The sound device's latency as the context says it (the page's lead
  // comes on top).
  let machine = await page.evaluate(() => {
    const l = window.floor?.latency ?? window.porutanga?.soundLatency;
    const ms = (s) => `${(1000 * s).toFixed(1)} ms`;
    return l ? `; sound latency: base ${ms(l.base)}, output ${ms(l.output)}` : '';
  });
  if (countsBefore && countsBefore.waits !== undefined) {
    const rate = (k) => ((countsAfter[k] - countsBefore[k]) / wall).toFixed(0);
    machine +=
      `; the machine's waits ${rate('waits')}/s, presents ${rate('presents')}/s, ` +
      `samples ${rate('samples')}/s` +
      (countsAfter.rests !== undefined ? `, the sound's rests ${countsAfter.rests}` : '');
  }
  return { what, load: l, machine, ...between(before, after, wall) };
}

function windowTurn() {
  const l = load();
  const out = path.join(mount, 'window.run');
  execFileSync(
    path.join(tools, 'porutanga_bench_run'),
    ['--out', out, '--', exe, '--window', '--script', path.join(mount, 'flight.scn')],
    {
      env: {
        ...process.env,
        SDL_VIDEODRIVER: 'offscreen',
        SDL_AUDIODRIVER: 'dummy',
        XDG_CONFIG_HOME: path.join(mount, 'config'),
      },
      stdio: 'ignore',
    },
  );
  const f = readFileSync(out, 'utf8').trim().split(' ');
  const field = (k) => Number(f[f.indexOf(k) + 1]);
  const wall = field('wall_ms');
  return {
    what: 'window',
    load: l,
    total: (field('user_ms') + field('sys_ms')) / wall,
    kinds: {},
    wakes: field('switches') / (wall / 1000),
  };
}

const parts = process.env.PARTS === '1'; // the floor's picture and sound apart too
// TITLE=1: the game's page also on its silent title screen, sound on.
const title = process.env.TITLE === '1';
// FLOORS="draw=webgl latency=0.0213 ...": the floor done other ways too
// (bench/web_floor/floor.js), each a turn of its own.
const variants = (process.env.FLOORS ?? '').split(/\s+/).filter(Boolean);
const results = {
  blank: [],
  floor: [],
  ...(parts ? { 'floor-picture': [], 'floor-sound': [] } : {}),
  ...Object.fromEntries(variants.map((v) => [`floor?${v}`, []])),
  ...(before ? { before: [] } : {}),
  page: [],
  ...(title ? { title: [], ...(before ? { 'title-before': [] } : {}) } : {}),
  window: [],
};
const pageReady = async () => {
  await page.waitForFunction(() => window.porutanga?.state === 'running');
  await page.mouse.click(2, 2); // the gesture that starts the sound
  await sleep(1000);
  const played = await page.evaluate(() => window.porutanga.samplesPlayed);
  if (played === 0) throw new Error('the page played no sound');
};
const titleReady = async () => {
  await page.waitForFunction(() => window.porutanga?.state === 'running');
  await page.mouse.click(2, 2);
  await sleep(2000);
};
const floorReady = async () => {
  await page.waitForFunction(() => window.floor?.sounding && window.floor.presents > 10);
  await sleep(1000);
};
// The floor's picture takes the room the page leaves its own (looked at in
// a tab of its own, closed: its gamepads are not polled on in the turns).
const probe = await browser.newPage({ viewport: { width: 1366, height: 768 } });
await probe.goto(`${url}?mute=1`);
const room = await probe.evaluate(() => {
  const stage = document.getElementById('stage');
  return `${stage.clientWidth},${stage.clientHeight}`;
});
await probe.close();
const floorUrl = (query = '') => `${url}bench/floor/?room=${room}${query ? `&${query}` : ''}`;
try {
  for (let n = 0; n < turns; ++n) {
    results.blank.push(await turn('blank', 'about:blank', () => sleep(1000)));
    results.floor.push(await turn('floor', floorUrl(), floorReady));
    if (parts) {
      results['floor-picture'].push(await turn('floor-picture', floorUrl('sound=0'), floorReady));
      results['floor-sound'].push(await turn('floor-sound', floorUrl('picture=0'), floorReady));
    }
    for (const v of variants) {
      results[`floor?${v}`].push(await turn(`floor?${v}`, floorUrl(v), floorReady));
    }
    if (before) {
      results.before.push(await turn('before', `${before.url}?replay=bench/flight.scn&mute=0`, pageReady));
    }
    results.page.push(await turn('page', `${url}?replay=bench/flight.scn&mute=0`, pageReady));
    if (title) {
      results.title.push(await turn('title', `${url}?mute=0`, titleReady));
      if (before) {
        results['title-before'].push(await turn('title-before', `${before.url}?mute=0`, titleReady));
      }
    }
    results.window.push(windowTurn());
    for (const what of Object.keys(results)) {
      const r = results[what][n];
      const kinds = Object.entries(r.kinds)
        .map(([k, v]) => `${k} ${(100 * v).toFixed(2)} %`)
        .join(', ');
      console.log(
        `turn ${n + 1} ${what}: ${(100 * r.total).toFixed(2)} % of a core` +
          (kinds ? ` (${kinds})` : '') +
          `, ${r.wakes.toFixed(0)} ${what === 'window' ? 'switches' : 'renderer wake-ups'} a second` +
          `${r.machine ?? ''}; load ${r.load}`,
      );
    }
  }
  const median = (list) => {
    const s = [...list].sort((a, b) => a - b);
    return s[Math.floor(s.length / 2)];
  };
  const m = Object.fromEntries(
    Object.entries(results).map(([k, v]) => [
      k,
      { total: median(v.map((r) => r.total)), wakes: median(v.map((r) => r.wakes)) },
    ]),
  );
  const pct = (x) => `${(100 * x).toFixed(2)} %`;
  console.log(
    `medians of ${turns}: blank ${pct(m.blank.total)}, floor ${pct(m.floor.total)} ` +
      `(${m.floor.wakes.toFixed(0)} renderer wake-ups/s), page ${pct(m.page.total)} ` +
      `(${m.page.wakes.toFixed(0)} renderer wake-ups/s), window ${pct(m.window.total)}`,
  );
  const over = (x) => x - m.blank.total;
  if (before) {
    console.log(
      `before: ${pct(m.before.total)} (${m.before.wakes.toFixed(0)} renderer wake-ups/s); ` +
        `page over the blank page ÷ before over it: ${(over(m.page.total) / over(m.before.total)).toFixed(2)}`,
    );
  }
  for (const what of ['title', 'title-before'].filter((k) => m[k])) {
    console.log(`${what}: ${pct(m[what].total)} (${m[what].wakes.toFixed(0)} renderer wake-ups/s)`);
  }
  for (const v of variants) {
    const r = m[`floor?${v}`];
    console.log(
      `floor?${v}: ${pct(r.total)} (${r.wakes.toFixed(0)} renderer wake-ups/s); ` +
        `over the blank page ÷ the floor's: ${(over(r.total) / over(m.floor.total)).toFixed(2)}`,
    );
  }
  console.log(
    `over the blank page: page ${pct(over(m.page.total))} = ${(over(m.page.total) / m.window.total).toFixed(1)} x the window, ` +
      `${(over(m.page.total) / over(m.floor.total)).toFixed(1)} x the floor ${pct(over(m.floor.total))}`,
  );
} finally {
  await browser.close();
  server.close();
  before?.server.close();
  rmSync(mount, { recursive: true, force: true });
}
