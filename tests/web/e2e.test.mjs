// The page end to end, in headless Chromium driven by playwright-core,
// against build/web served on the loopback address:
//   - every scenario of tests/scenarios replayed in the page leaves exactly
//     the files the headless runner leaves (dumps, final screen, status);
//   - live play: the title's dots on the canvas, RETURN starts a game (the
//     status line's dots appear), SPACE held sinks the ship, losing the
//     keyboard lets go of it, ESC shows the boss screen (the cave's dots gone
//     with the palette, "A:\>" at the top left), XFER ends the program with
//     the farewell on the screen, and "Start again" brings the title back;
//   - the machine's keys do not reach the browser; the picture keeps whole
//     device pixels a dot; the beeper's samples reach the sound device.
//
//   node --test tests/web/e2e.test.mjs
//
// Needs build/web (scripts/web.sh), chromium on PATH (or CHROMIUM=path)
// and playwright-core (tests/web/run.sh installs it under build/web-node).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from './serve.mjs';
import { splitWords } from '../../web/words.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, '../..');
const webRoot = process.env.PORUTANGA_WEB ?? path.join(source, 'build/web');
const scenarios = path.join(source, 'tests/scenarios');
const require = createRequire(
  path.join(path.resolve(process.env.PORUTANGA_WEB_NODE ?? path.join(source, 'build/web-node')), 'index.js'),
);
const { chromium } = require('playwright-core');

// A bound on how long the page may take to get somewhere; reaching it is a
// failure with a message, not a measurement.
const kPatience = 15000;

let server;
let base;
let browser;

function chromiumPath() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ['chromium', 'chromium-browser']) {
    try {
      return execFileSync('sh', ['-c', `command -v ${name}`], { encoding: 'utf8' }).trim();
    } catch {
      // not this one
    }
  }
  throw new Error('chromium not found on PATH');
}

before(async () => {
  ({ server, url: base } = await serve({ root: webRoot, mounts: { '/scenarios': scenarios } }));
  const root = process.getuid?.() === 0;
  // playwright gives the browser a fresh profile of its own.
  browser = await chromium.launch({
    executablePath: chromiumPath(),
    headless: true,
    chromiumSandbox: !root, // root cannot have the sandbox
    args: [
      '--disable-gpu',
      '--disable-quic',
      '--no-first-run',
      '--disable-background-networking',
      '--disable-component-update',
      '--disable-sync',
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
});

after(async () => {
  await browser?.close();
  server?.close();
});

async function open(query, viewport = { width: 1400, height: 1000 }) {
  const page = await browser.newPage({ viewport });
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(message.text());
  });
  page.problems = problems;
  await page.goto(`${base}${query}`);
  return page;
}

// Polls `probe` in the test until it gives something truthy.
async function waitFor(what, probe, patience = kPatience) {
  const until = Date.now() + patience;
  for (;;) {
    const value = await probe();
    if (value) return value;
    if (Date.now() > until) throw new Error(`gave up waiting for ${what}`);
    await new Promise((done) => setTimeout(done, 20));
  }
}

const pageState = (page) => page.evaluate(() => window.porutanga);

// ---------------------------------------------------------------- replays

// What tests/run-scenario.sh reads from "#! args:" lines.
function scenarioArgs(text) {
  const args = [];
  for (const line of text.split('\n')) {
    if (line.startsWith('#! args:')) args.push(...splitWords(line.slice('#! args:'.length)));
  }
  return args;
}

const scenarioNames = readdirSync(scenarios)
  .filter((name) => name.endsWith('.scn'))
  .map((name) => name.slice(0, -'.scn'.length))
  .sort();

for (const name of scenarioNames) {
  test(`replaying ${name}.scn leaves what the headless runner leaves`, async () => {
    const script = readFileSync(path.join(scenarios, `${name}.scn`), 'utf8');
    const args = scenarioArgs(script)
      .map((word) => (/[\s'"]/.test(word) ? `"${word}"` : word))
      .join(' ');
    const query =
      `?replay=${encodeURIComponent(`scenarios/${name}.scn`)}&speed=0&mute=1` +
      `&args=${encodeURIComponent(args)}`;
    const page = await open(query);
    try {
      const state = await waitFor('the replay to end', async () => {
        const s = await pageState(page);
        return s.state === 'ended' && s;
      }, 60000);
      const expected = path.join(scenarios, name);
      // The browser writes no trace; everything else must match.
      const wanted = readdirSync(expected).filter((file) => file !== 'trace');
      const left = { ...state.files, status: `${state.end.status}\n`, stdout: state.end.screen };
      for (const file of wanted) {
        assert.ok(file in left, `the replay left no ${file}`);
        assert.equal(left[file], readFileSync(path.join(expected, file), 'utf8'), `${file} differs`);
      }
      for (const file of Object.keys(left)) {
        if (file === 'stdout' && left.stdout === '' && !wanted.includes('stdout')) continue;
        assert.ok(wanted.includes(file), `the replay left ${file}, which is not expected`);
      }
      assert.deepEqual(page.problems, []);
    } finally {
      await page.close();
    }
  });
}

// ------------------------------------------------------------- live play

// Lit pixels of each 8 x 16 text cell of the 640 x 400 picture (the page at
// aspect 1:1 shows the machine's dots one to one on its canvas).
async function litCells(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const { data, width } = canvas
      .getContext('2d')
      .getImageData(0, 0, canvas.width, canvas.height);
    const cells = new Array(25 * 80).fill(0);
    for (let y = 0; y < 400; ++y) {
      for (let x = 0; x < 640; ++x) {
        const i = (y * width + x) * 4;
        if (data[i] + data[i + 1] + data[i + 2] > 0) cells[Math.floor(y / 16) * 80 + (x >> 3)] += 1;
      }
    }
    return cells;
  });
}

const lit = (cells, row, first, last) => {
  let n = 0;
  for (let c = first; c <= last; ++c) n += cells[row * 80 + c];
  return n;
};

// The ship ※ flies in game column 7 (text columns 14 and 15) between the
// roof and floor bands of rows 6 and 18.
const kShipColumn = 14;
function shipRow(cells) {
  for (let row = 7; row <= 17; ++row) {
    if (lit(cells, row, kShipColumn, kShipColumn + 1) > 0) return row;
  }
  return -1;
}

test('live play: title, a game, the ship, the boss screen, the farewell, again', async () => {
  const page = await open('?aspect=1:1&mute=1');
  try {
    // The title screen: the credit line (row 0) and the title (row 2).
    await waitFor('the title screen', async () => {
      const cells = await litCells(page);
      return lit(cells, 0, 0, 79) > 0 && lit(cells, 2, 20, 59) > 0 && lit(cells, 4, 0, 79) === 0;
    });

    // RETURN starts a game: the status line appears in row 4.
    await page.keyboard.down('Enter');
    await waitFor('the status line', async () => lit(await litCells(page), 4, 10, 40) > 0);
    await page.keyboard.up('Enter');

    // SPACE held sinks the ship.
    await page.keyboard.down('Space');
    let start = -1;
    let deepest = await waitFor('the ship to sink', async () => {
      const row = shipRow(await litCells(page));
      if (start < 0 && row >= 0) start = row;
      return start >= 0 && row >= start + 2 && row;
    });

    // The page losing the keyboard lets go of SPACE: the ship climbs.
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await waitFor('the ship to climb', async () => {
      const row = shipRow(await litCells(page));
      deepest = Math.max(deepest, row);
      return row >= 0 && row < deepest;
    });
    await page.keyboard.up('Space');

    // ESC: the boss screen. The palette turns the cave black and the text
    // screen holds the fake prompt and the function-key line.
    await page.keyboard.down('Escape');
    await waitFor('the boss screen', async () => {
      const cells = await litCells(page);
      let rest = 0;
      for (let row = 1; row <= 23; ++row) rest += lit(cells, row, 0, 79);
      return lit(cells, 0, 0, 3) > 0 && lit(cells, 0, 4, 79) === 0 && rest === 0 && lit(cells, 24, 0, 79) > 0;
    });
    await page.keyboard.up('Escape');

    // XFER (Right Alt) at the prompt ends the program: the farewell stays
    // on the screen and the page offers a fresh start.
    await page.keyboard.down('AltRight');
    const ended = await waitFor('the program to end', async () => {
      const s = await pageState(page);
      return s.state === 'ended' && s;
    });
    await page.keyboard.up('AltRight');
    assert.equal(ended.end.how, 'exit');
    assert.equal(ended.end.status, 0);
    assert.match(ended.end.screen, /ばいばいき～ん！/);
    const farewell = await litCells(page);
    assert.ok(lit(farewell, 0, 0, 79) > 0, 'the farewell is not on the canvas');
    assert.ok(await page.isVisible('#again'), 'no button to start again');

    await page.click('#again');
    await waitFor('a fresh title screen', async () => {
      const s = await pageState(page);
      const cells = await litCells(page);
      return s.state === 'running' && s.runs === 2 && lit(cells, 2, 20, 59) > 0 && lit(cells, 4, 0, 79) === 0;
    });
    assert.deepEqual(page.problems, []);
  } finally {
    await page.close();
  }
});

test('the keys the machine takes do not reach the browser', async () => {
  // A page too small for the picture would scroll on SPACE and the arrows.
  const page = await open('?scale=4', { width: 800, height: 500 });
  try {
    await waitFor('the machine to run', async () => (await pageState(page)).state === 'running');
    await page.evaluate(() => {
      window.reachedBrowser = [];
      addEventListener('keydown', (event) => {
        if (!event.defaultPrevented) window.reachedBrowser.push(event.code);
      });
    });
    for (const key of ['Space', 'ArrowDown', 'PageDown', 'Tab', 'F1', 'AltLeft', 'Escape']) {
      await page.keyboard.press(key);
    }
    assert.deepEqual(await page.evaluate(() => window.reachedBrowser), []);
    assert.equal(await page.evaluate(() => window.scrollY), 0);
    assert.equal(
      await page.evaluate(() => document.activeElement?.id),
      'screen',
      'Tab moved the focus away',
    );
  } finally {
    await page.close();
  }
});

test('the picture: whole device pixels a dot, never smoothed, 4:3 or 1:1', async () => {
  const page = await open('?scale=2');
  try {
    await waitFor('a picture', async () => (await pageState(page)).state === 'running');
    const shape = () =>
      page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const box = canvas.getBoundingClientRect();
        return {
          width: canvas.width,
          height: canvas.height,
          shownWidth: box.width * devicePixelRatio,
          shownHeight: box.height * devicePixelRatio,
          rendering: getComputedStyle(canvas).imageRendering,
        };
      });
    // 4:3 (the default): 640 x 480 lines, drawn at 2 device pixels each.
    await waitFor('the 4:3 picture', async () => (await shape()).height === 480);
    assert.deepEqual(await shape(), {
      width: 640,
      height: 480,
      shownWidth: 1280,
      shownHeight: 960,
      rendering: 'pixelated',
    });
    await page.uncheck('#aspect');
    await waitFor('the 1:1 picture', async () => (await shape()).height === 400);
    assert.deepEqual(await shape(), {
      width: 640,
      height: 400,
      shownWidth: 1280,
      shownHeight: 800,
      rendering: 'pixelated',
    });
  } finally {
    await page.close();
  }
});

test('the beeper: samples reach the sound device once a key was pressed', async () => {
  const page = await open('');
  try {
    await waitFor('the machine to run', async () => (await pageState(page)).state === 'running');
    await page.keyboard.press('Enter'); // the gesture, and a game with its tune
    await waitFor('the beeper to sound', async () => (await pageState(page)).samplesPlayed > 0);
    assert.equal(await page.textContent('#sound'), 'Sound: on');
    await page.click('#sound');
    assert.equal(await page.textContent('#sound'), 'Sound: muted');
  } finally {
    await page.close();
  }
});

test('a script chosen on the page replays in place of the game, and lists its dumps', async () => {
  const page = await open('?mute=1');
  try {
    await waitFor('the machine to run', async () => (await pageState(page)).runs === 1);
    await page.setInputFiles('#replay-file', path.join(scenarios, 'farewell.scn'));
    const state = await waitFor('the replay to end', async () => {
      const s = await pageState(page);
      return s.state === 'ended' && s.runs === 2 && s;
    });
    assert.equal(state.replaying, true);
    assert.equal(state.end.how, 'exit');
    assert.equal(
      state.files['farewell.txt'],
      readFileSync(path.join(scenarios, 'farewell', 'farewell.txt'), 'utf8'),
    );
    const links = await page.$$eval('#dumps a', (as) => as.map((a) => a.download));
    assert.deepEqual(links, ['farewell.attrs', 'farewell.cells', 'farewell.txt']);
    assert.ok(await page.isVisible('#replay-again'));
  } finally {
    await page.close();
  }
});

test('a script with a mistake is refused, as by the headless runner', async () => {
  const page = await open('?replay=scenarios/script-error.scn&speed=0');
  try {
    const state = await waitFor('the refusal', async () => {
      const s = await pageState(page);
      return s.state === 'ended' && s;
    });
    assert.equal(state.end.how, 'refused');
    assert.equal(state.end.status, 2);
    assert.match(state.end.message, /script-error\.scn:\d+: unknown key 'KANJI'/);
    assert.match(await page.textContent('#end-text'), /unknown key 'KANJI'/);
  } finally {
    await page.close();
  }
});
