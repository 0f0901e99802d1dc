// The page end to end, in headless Chromium driven by playwright-core,
// against build/web served on the loopback address:
//   - every scenario of tests/scenarios replayed in the page leaves exactly
//     the files the headless runner leaves (dumps, final screen, status);
//     a recording made on another machine (timer clock, DOS memory, start
//     time) replays there with its own settings, its trace too;
//   - quick taps (Playwright's press) are not lost: → fires, ESC hides;
//   - live play: the title's dots on the canvas, RETURN starts a game (the
//     status line's dots appear), SPACE held sinks the ship, losing the
//     keyboard lets go of it, ESC shows the boss screen (the cave's dots gone
//     with the palette, "A:\>" at the top left), XFER ends the program with
//     the farewell on the screen, and "Start again" brings the title back;
//   - the machine's keys do not reach the browser; the picture keeps whole
//     device pixels a dot (or fills the window, sharp by whole device pixels
//     and smooth for the rest); the beeper's samples reach the sound device;
//   - a phone with touch: the on-screen keys and the picture held (SPACE)
//     play a whole game, several fingers at once, followed in the machine's
//     text memory; keyboard players see no on-screen keys until they touch;
//   - nothing needs scrolling at 1920 x 1080, 1366 x 768 and a phone either
//     way up, and at 1920 x 1080 the picture fills at least 85 % of the
//     window; full screen on and off;
//   - a 20 MB replay plays; one over the page's limit, one from another
//     site and a malformed address are refused with a message, and the game
//     plays on; a second visit works with the server gone; after a rebuild
//     a page still open keeps its own build's files and the next load shows
//     the new build; the manifest and its icons; a gamepad plays.
//
//   node --test tests/web/e2e.test.mjs
//
// Needs build/web (scripts/web.sh), chromium on PATH (or CHROMIUM=path)
// and playwright-core (tests/web/run.sh installs it under build/web-node);
// the headless runner to compare with is PORUTANGA, or the debug or release
// build's.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { cpSync, existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchChromium, source, webRoot } from './chromium.mjs';
import { serve } from './serve.mjs';
import { splitWords } from '../../web/words.js';

const scenarios = path.join(source, 'tests/scenarios');
const replays = path.join(source, 'tests/replays');

// A bound on how long the page may take to get somewhere; reaching it is a
// failure with a message, not a measurement.
const kPatience = 15000;

let server;
let base;
let browser;
// Scripts made for the tests, served under /generated/.
const generated = mkdtempSync(path.join(tmpdir(), 'porutanga-web-'));

before(async () => {
  ({ server, url: base } = await serve({
    root: webRoot,
    mounts: { '/scenarios': scenarios, '/replays': replays, '/generated': generated },
  }));
  browser = await launchChromium();
});

after(async () => {
  await browser?.close();
  server?.close();
  rmSync(generated, { recursive: true, force: true });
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

const untilRunning = (page) =>
  waitFor('the machine to run', async () => (await pageState(page)).state === 'running');

// Opens the page, hands it to `body` and closes it, whatever happens.
async function onPage(query, viewport, body) {
  if (body === undefined) [viewport, body] = [undefined, viewport];
  const page = await open(query, viewport);
  try {
    return await body(page);
  } finally {
    await page.close();
  }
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
    await onPage(query, async (page) => {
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
    });
  });
}

// The native executable that plays a script headless, for the tests that
// compare the page with it.
function headlessRunner() {
  const candidates = [process.env.PORUTANGA, 'build/debug/porutanga', 'build/release/porutanga'];
  for (const candidate of candidates) {
    if (candidate && existsSync(path.resolve(source, candidate))) return path.resolve(source, candidate);
  }
  return null;
}

test('a recording made on another machine replays in the page with its settings, as headless', async (t) => {
  const runner = headlessRunner();
  if (runner === null) {
    t.skip('no native build to compare with (set PORUTANGA)');
    return;
  }
  const recording = path.join(replays, 'other-machine.scn');
  // The recording's own "0 set" lines say what machine it ran on.
  const settings = readFileSync(recording, 'utf8');
  assert.match(settings, /^0 set timer-clock 2\.4576$/m);
  assert.doesNotMatch(settings, /^0 set start-time 1994-04-01 12:00:00$/m);
  const headless = mkdtempSync(path.join(tmpdir(), 'porutanga-headless-'));
  try {
    let status = 0;
    let stdout = '';
    try {
      stdout = execFileSync(runner, ['--headless', recording, '--trace', 'trace'], {
        cwd: headless,
        encoding: 'utf8',
        stdio: ['ignore', 'pipe', 'ignore'],
      });
    } catch (error) {
      status = error.status;
      stdout = error.stdout;
    }
    const expected = { status: `${status}\n`, stdout };
    for (const file of readdirSync(headless)) {
      expected[file] = readFileSync(path.join(headless, file), 'utf8');
    }
    assert.ok(expected.trace.length > 0, 'the headless runner wrote no trace');
    const query =
      `?replay=${encodeURIComponent('replays/other-machine.scn')}&speed=0&mute=1` +
      `&args=${encodeURIComponent('--trace trace')}`;
    await onPage(query, async (page) => {
      const state = await waitFor('the replay to end', async () => {
        const s = await pageState(page);
        return s.state === 'ended' && s;
      }, 60000);
      const left = { ...state.files, status: `${state.end.status}\n`, stdout: state.end.screen };
      assert.deepEqual(Object.keys(left).sort(), Object.keys(expected).sort());
      for (const [file, text] of Object.entries(expected)) {
        // Whole traces are long: a mismatch names the first line that differs.
        if (left[file] !== text) {
          const ours = left[file].split('\n');
          const theirs = text.split('\n');
          const found = ours.findIndex((line, i) => line !== theirs[i]);
          const at = found < 0 ? ours.length : found;
          assert.fail(`${file} differs at line ${at + 1}: "${ours[at]}" in the page, "${theirs[at]}" headless`);
        }
      }
      assert.deepEqual(page.problems, []);
    });
  } finally {
    rmSync(headless, { recursive: true, force: true });
  }
});

// ------------------------------------------------------------- live play

// Lit pixels of each 8 x 16 text cell of the 640 x 400 picture (the page at
// aspect 1:1 shows the machine's dots on its canvas, each as a square of a
// whole number of pixels).
async function litCells(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const { data, width } = canvas
      .getContext('2d')
      .getImageData(0, 0, canvas.width, canvas.height);
    const dot = canvas.width / 640;
    const cells = new Array(25 * 80).fill(0);
    for (let y = 0; y < 400; ++y) {
      for (let x = 0; x < 640; ++x) {
        const i = (y * dot * width + x * dot) * 4;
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

// A press as quick as a script gives (Playwright's press: down and up at
// once) reaches the game all the same, held until the game has read it:
// → fires, ESC hides the game behind the prompt.
test('quick taps are not lost: → fires, ESC hides', async () => {
  await onPage('?mute=1', async (page) => {
    await startGame(page);
    await page.keyboard.down('Space'); // the ship sinks rather than climbing into the roof
    // The shot is on the screen for about 30 ms, less than a poll from
    // here may take: the page itself notes whether a picture showed it.
    await page.evaluate(() => {
      const shown = window.porutanga;
      let rows = shown.text;
      shown.shotShown = false;
      Object.defineProperty(shown, 'text', {
        get: () => rows,
        set: (now) => {
          rows = now;
          if (now.includes('》')) shown.shotShown = true;
        },
      });
    });
    await page.keyboard.press('ArrowRight');
    await waitFor('the shot', () => page.evaluate(() => window.porutanga.shotShown));
    await page.keyboard.press('Escape');
    await waitFor('the boss screen', async () => (await textRows(page))[0]?.startsWith('A:\\>'));
    await page.keyboard.up('Space');
    assert.deepEqual(page.problems, []);
  });
});

test('live play: title, a game, the ship, the boss screen, the farewell, again', async () => {
  await onPage('?aspect=1:1&mute=1', async (page) => {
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
  });
});

test('the keys the machine takes do not reach the browser', async () => {
  // A page too small for the picture would scroll on SPACE and the arrows.
  await onPage('?scale=4', { width: 800, height: 500 }, async (page) => {
    await untilRunning(page);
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
  });
});

test('the picture: whole device pixels a dot, never smoothed, 4:3 or 1:1', async () => {
  await onPage('?scale=2', async (page) => {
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
  });
});

test('the beeper: samples reach the sound device once a key was pressed', async () => {
  await onPage('', async (page) => {
    await untilRunning(page);
    // The gesture, and a game with its tune; held until it sounds, as
    // the program looks at the keys only now and then.
    await page.keyboard.down('Enter');
    await waitFor('the beeper to sound', async () => (await pageState(page)).samplesPlayed > 0);
    await page.keyboard.up('Enter');
    assert.equal(await page.textContent('#sound'), 'Sound: on');
    await page.click('#sound');
    assert.equal(await page.textContent('#sound'), 'Sound: muted');
  });
});

test('the sound rests through the silent title and wakes for the tune', async () => {
  await onPage('?mute=0', async (page) => {
    await untilRunning(page);
    await page.mouse.click(2, 2); // the gesture that starts the sound
    await waitFor('the sound to rest', async () => {
      const s = await pageState(page);
      return s.soundResting && s.soundRests === 1;
    });
    const { samplesPlayed } = await pageState(page);
    await page.keyboard.down('Enter');
    await waitFor('the tune to wake it', async () => {
      const s = await pageState(page);
      return !s.soundResting && s.samplesPlayed > samplesPlayed;
    });
    await page.keyboard.up('Enter');
    assert.equal(await page.evaluate(() => window.porutanga.soundRests), 1);
  });
});

test('a script chosen on the page replays in place of the game, and lists its dumps', async () => {
  await onPage('?mute=1', async (page) => {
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
  });
});

test('a script with a mistake is refused, as by the headless runner', async () => {
  await onPage('?replay=scenarios/script-error.scn&speed=0', async (page) => {
    const state = await waitFor('the refusal', async () => {
      const s = await pageState(page);
      return s.state === 'ended' && s;
    });
    assert.equal(state.end.how, 'refused');
    assert.equal(state.end.status, 2);
    assert.match(state.end.message, /script-error\.scn:\d+: unknown key 'KANJI'/);
    assert.match(await page.textContent('#end-text'), /unknown key 'KANJI'/);
  });
});

// ------------------------------------------------------------ on a phone

const kPhone = { width: 390, height: 844 };
const kSizes = [
  { name: '1920 × 1080', viewport: { width: 1920, height: 1080 } },
  { name: '1366 × 768', viewport: { width: 1366, height: 768 } },
  { name: 'a phone upright', viewport: kPhone, touch: true },
  { name: 'a phone on its side', viewport: { width: kPhone.height, height: kPhone.width }, touch: true },
];

async function openPhone(query, viewport = kPhone) {
  const context = await browser.newContext({ viewport, hasTouch: true, isMobile: true, deviceScaleFactor: 3 });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(message.text());
  });
  page.problems = problems;
  await page.goto(`${base}${query}`);
  return page;
}

// The text screen, a row a line, as the machine has it in its text memory.
async function textRows(page) {
  const text = await page.evaluate(() => window.porutanga.text);
  return text.split('\n');
}

// With the text followed: the title, then RETURN starts a game.
async function startGame(page) {
  await page.evaluate(() => {
    window.porutanga.followText = true;
  });
  await waitFor('the title screen', async () =>
    (await textRows(page)).some((row) => row.includes('リターンキー')),
  );
  await page.keyboard.down('Enter');
  await waitFor('a game', async () => (await textRows(page))[4]?.includes('SCORE'));
  await page.keyboard.up('Enter');
}

// The row of the ship ※ on the text screen, or -1.
const shipTextRow = (rows) => rows.findIndex((row) => row.includes('※'));

// Fingers on the touch screen, through the browser's own touch input: each
// finger is { id, on } with `on` an element's selector; the call puts all
// of them down at once (none lifts the others).
async function touchDown(page, cdp, fingers) {
  const touchPoints = [];
  for (const { id, on } of fingers) {
    const box = await page.locator(on).boundingBox();
    touchPoints.push({ id, x: box.x + box.width / 2, y: box.y + box.height / 2 });
  }
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints });
}
const touchUp = (cdp) => cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });

test('a phone: on-screen keys play the game, the picture held is SPACE', async () => {
  const page = await openPhone('?mute=1');
  try {
    const cdp = await page.context().newCDPSession(page);
    await page.evaluate(() => {
      window.porutanga.followText = true;
    });
    // The keys are real buttons, named after the PC-9801's keys, each large
    // enough for a thumb.
    for (const name of ['RETURN', 'ESC', 'XFER', '→']) {
      const key = page.getByRole('button', { name, exact: true });
      assert.ok(await key.isVisible(), `no ${name} key on the screen`);
      const box = await key.boundingBox();
      assert.ok(box.width >= 48 && box.height >= 48, `${name} is ${box.width} × ${box.height}`);
    }
    assert.ok(!(await page.isVisible('#keys')), 'the keyboard help shows on a phone');
    // Nothing of the play area scrolls, zooms, selects text or opens a menu.
    const surfaces = await page.evaluate(() =>
      ['stage', 'pad-return', 'pad-fire'].map((id) => {
        const style = getComputedStyle(document.getElementById(id));
        return [id, style.touchAction, style.userSelect];
      }),
    );
    assert.deepEqual(surfaces, [
      ['stage', 'none', 'none'],
      ['pad-return', 'none', 'none'],
      ['pad-fire', 'none', 'none'],
    ]);
    assert.equal(
      await page.evaluate(() =>
        document.getElementById('stage').dispatchEvent(
          new MouseEvent('contextmenu', { bubbles: true, cancelable: true }),
        ),
      ),
      false,
      'a long press would open a menu over the picture',
    );
    await waitFor('the title screen', async () =>
      (await textRows(page)).some((row) => row.includes('リターンキー')),
    );

    // RETURN held starts a game: the status line appears.
    await touchDown(page, cdp, [{ id: 1, on: '#pad-return' }]);
    await waitFor('the game', async () => (await textRows(page))[4]?.includes('SCORE'));
    await touchUp(cdp);

    // A finger on the picture sinks the ship; a second one on → fires
    // meanwhile (the shot 》 appears in front of the ship) and the ship
    // sinks on; both lifted, the ship climbs.
    const start = await waitFor('the ship', async () => {
      const row = shipTextRow(await textRows(page));
      return row >= 0 && row + 1;
    }) - 1;
    await touchDown(page, cdp, [{ id: 1, on: '#stage' }]);
    const sunk = await waitFor('the ship to sink', async () => {
      const row = shipTextRow(await textRows(page));
      return row > start && row;
    });
    await touchDown(page, cdp, [
      { id: 1, on: '#stage' },
      { id: 2, on: '#pad-fire' },
    ]);
    await waitFor('the shot', async () => (await textRows(page)).some((row) => row.includes('》')));
    const deepest = await waitFor('the ship to sink on', async () => {
      const row = shipTextRow(await textRows(page));
      return row > sunk && row;
    });
    await touchUp(cdp);
    await waitFor('the ship to climb', async () => {
      const row = shipTextRow(await textRows(page));
      return row >= 0 && row < deepest;
    });

    // ESC: the boss screen's prompt; RETURN there: the game again.
    await touchDown(page, cdp, [{ id: 1, on: '#pad-esc' }]);
    await waitFor('the boss screen', async () => (await textRows(page))[0] === 'A:\\>');
    await touchUp(cdp);
    await touchDown(page, cdp, [{ id: 1, on: '#pad-return' }]);
    await waitFor('the game again', async () => (await textRows(page))[4]?.includes('SCORE'));
    await touchUp(cdp);

    // ESC and then XFER: the program ends with its farewell.
    await touchDown(page, cdp, [{ id: 1, on: '#pad-esc' }]);
    await waitFor('the boss screen again', async () => (await textRows(page))[0] === 'A:\\>');
    await touchUp(cdp);
    await touchDown(page, cdp, [{ id: 1, on: '#pad-xfer' }]);
    const ended = await waitFor('the program to end', async () => {
      const s = await pageState(page);
      return s.state === 'ended' && s;
    });
    await touchUp(cdp);
    assert.equal(ended.end.how, 'exit');
    assert.match(ended.end.screen, /ばいばいき～ん！/);
    // Nothing scrolled or zoomed on the way.
    assert.deepEqual(
      await page.evaluate(() => [scrollX, scrollY, visualViewport.scale]),
      [0, 0, 1],
    );
    assert.deepEqual(page.problems, []);
  } finally {
    await page.context().close();
  }
});

test('keyboard players see no on-screen keys until they touch the screen', async () => {
  await onPage('?mute=1', { width: 1366, height: 768 }, async (page) => {
    await untilRunning(page);
    assert.ok(!(await page.isVisible('#pad')), 'the on-screen keys show without a touch');
    assert.ok(await page.isVisible('#keys'));
    // A touch (pointerType "touch") brings them.
    await page.evaluate(() =>
      document.getElementById('stage').dispatchEvent(
        new PointerEvent('pointerdown', { pointerType: 'touch', bubbles: true, pointerId: 7 }),
      ),
    );
    await waitFor('the on-screen keys', () => page.isVisible('#pad'));
  });
});

// How much of the page the picture takes and whether anything lies beyond
// the window.
const pageFit = (page) =>
  page.evaluate(() => {
    const inside = (id) => {
      const box = document.getElementById(id).getBoundingClientRect();
      return box.top >= 0 && box.left >= 0 && box.bottom <= innerHeight && box.right <= innerWidth;
    };
    const screen = document.getElementById('screen').getBoundingClientRect();
    const root = document.scrollingElement;
    return {
      scrolls: root.scrollHeight > innerHeight || root.scrollWidth > innerWidth,
      fill: Math.max(screen.height / innerHeight, screen.width / innerWidth),
      picture: inside('screen'),
      pad: document.getElementById('pad').hidden || inside('pad'),
      controls: inside('controls'),
      again: document.getElementById('end').hidden || inside('again'),
    };
  });

for (const { name, viewport, touch } of kSizes) {
  test(`at ${name} nothing needs scrolling: the picture, the keys, the farewell's button`, async (t) => {
    const page = touch ? await openPhone('?mute=1', viewport) : await open('?mute=1', viewport);
    try {
      await untilRunning(page);
      // The 4:3 picture has come (it is the default).
      await waitFor('the 4:3 picture', () =>
        page.evaluate(() => {
          const box = document.getElementById('screen').getBoundingClientRect();
          return Math.abs(box.width / box.height - 4 / 3) < 0.01;
        }),
      );
      const playing = await pageFit(page);
      t.diagnostic(`the picture fills ${(playing.fill * 100).toFixed(1)} % of the window`);
      assert.deepEqual(
        { ...playing, fill: undefined },
        { scrolls: false, fill: undefined, picture: true, pad: true, controls: true, again: true },
      );
      if (viewport.width === 1920) assert.ok(playing.fill >= 0.85, `fills only ${playing.fill}`);

      // ESC on the title screen: the farewell, and its button in sight.
      // Held until then: the program looks at the keys only now and then,
      // and may not have reached its title yet.
      await page.keyboard.down('Escape');
      await waitFor('the farewell', async () => (await pageState(page)).state === 'ended');
      await page.keyboard.up('Escape');
      await waitFor('the end panel laid out', () => page.isVisible('#again'));
      const ended = await pageFit(page);
      assert.deepEqual(
        { ...ended, fill: undefined },
        { scrolls: false, fill: undefined, picture: true, pad: true, controls: true, again: true },
      );
    } finally {
      await page.context().close();
    }
  });
}

test('the fit: sharp by whole device pixels, smooth only for the rest', async () => {
  await onPage('?mute=1&aspect=1:1', { width: 1920, height: 1080 }, async (page) => {
    await waitFor('the picture', async () => (await pageState(page)).state === 'running');
    const shape = () =>
      page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const box = canvas.getBoundingClientRect();
        return {
          lines: canvas.height / 400,
          dots: canvas.width / 640,
          shown: box.height / 400,
          rendering: getComputedStyle(canvas).imageRendering,
        };
      });
    const fit = await shape();
    // The canvas holds the picture at the whole number below the fit; the
    // smooth step only takes it the rest of the way.
    assert.equal(fit.lines, Math.floor(fit.shown));
    assert.equal(fit.dots, fit.lines);
    assert.equal(fit.rendering, 'auto');
    await page.selectOption('#scale', 'whole');
    const whole = await waitFor('whole numbers', async () => {
      const s = await shape();
      return s.rendering === 'pixelated' && s;
    });
    assert.deepEqual(whole, { lines: 1, dots: 1, shown: Math.floor(fit.shown), rendering: 'pixelated' });
  });
});

// ------------------------------------------------------- large replays

// A script of about `bytes` bytes: SPACE pressed and released every 200 ns
// on the title screen (which takes no notice), then ESC for the farewell.
function longScript(bytes) {
  const lines = ['# SPACE on and off on the title screen, then ESC.\n'];
  let size = lines[0].length;
  for (let n = 0, at = 200_000_000; size < bytes; ++n, at += 200) {
    const line = `${at}ns ${n % 2 ? 'release' : 'press'} SPACE\n`;
    lines.push(line);
    size += line.length;
  }
  lines.push('500ms tap ESC\nexit text farewell.txt\n');
  return lines.join('');
}

function endOf(page) {
  return waitFor('the run to end', async () => {
    const s = await pageState(page);
    return s.state === 'ended' && s;
  }, 60000);
}

test('a replay of 20 MB plays to its end', async () => {
  const script = longScript(20 * 1000 * 1000);
  writeFileSync(path.join(generated, 'long.scn'), script);
  await onPage('?replay=generated/long.scn&speed=0&mute=1', async (page) => {
    const state = await endOf(page);
    assert.equal(state.end.how, 'exit', state.end.message);
    assert.equal(
      state.files['farewell.txt'],
      readFileSync(path.join(scenarios, 'farewell', 'farewell.txt'), 'utf8'),
    );
    assert.deepEqual(page.problems, []);
  });
});

test('a replay over the limit is refused with the limit, by URL or chosen', async () => {
  await onPage('?mute=1', async (page) => {
    await untilRunning(page);
    const limit = (await pageState(page)).replayLimit;
    assert.ok(limit >= 64 * 1000 * 1000, `the limit is only ${limit} bytes`);
    const file = path.join(generated, 'too-long.scn');
    writeFileSync(file, longScript(limit + 1));
    const says = new RegExp(`too-long\\.scn: .*too large.* up to ${Math.floor(limit / 2 ** 20)} MB`);

    // Chosen on the page: the game goes on, the status line says why.
    await page.setInputFiles('#replay-file', file);
    await waitFor('the refusal', async () => says.test(await page.textContent('#status')));
    const chosen = await pageState(page);
    assert.equal(chosen.state, 'running');
    assert.equal(chosen.runs, 1);

    // By URL: the refusal in place of a run.
    await page.goto(`${base}?replay=generated/too-long.scn&speed=0&mute=1`);
    const state = await endOf(page);
    assert.equal(state.end.how, 'refused');
    assert.match(state.end.message, says);
    assert.match(await page.textContent('#end-text'), says);
  });
});

test("a replay from another site is refused, and not fetched", async () => {
  // The same server under another name is another origin.
  const elsewhere = base.replace('127.0.0.1', 'localhost');
  const page = await open(`?replay=${encodeURIComponent(`${elsewhere}scenarios/farewell.scn`)}&mute=1`);
  const asked = [];
  page.on('request', (request) => asked.push(request.url()));
  try {
    const state = await endOf(page);
    assert.equal(state.end.how, 'refused');
    assert.match(state.end.message, /only from this page's own site/);
    assert.match(await page.textContent('#end-text'), /only from this page's own site/);
    assert.deepEqual(asked.filter((url) => url.startsWith(elsewhere)), []);
    assert.ok(await page.isVisible('#again'), 'no way on to the game');
  } finally {
    await page.close();
  }
});

// Whether the page, told to start again, plays: the title, then RETURN
// starts a game.
async function playsOn(page) {
  await page.click('#again');
  await untilRunning(page);
  await startGame(page);
}

test('a malformed replay address is refused with a message, and the game plays on', async () => {
  const addresses = [
    '/r/%E0%A4%A', // a %-escape cut short in the name
    'scenarios/%',
    'http://[', // not an address at all
  ];
  for (const address of addresses) {
    await onPage(`?replay=${encodeURIComponent(address)}&mute=1`, async (page) => {
      const state = await endOf(page);
      assert.equal(state.end.how, 'refused', address);
      assert.ok(state.end.message.startsWith(`${address}: refused: `), state.end.message);
      assert.match(await page.textContent('#end-text'), /not the address of a file/);
      await playsOn(page);
      assert.deepEqual(page.problems, [], address);
    });
  }
});

// ------------------------------------------------------------- offline

test('a second visit works with the network gone', async () => {
  // A server of its own, to be switched off.
  const own = await serve({ root: webRoot });
  const context = await browser.newContext();
  const page = await context.newPage();
  try {
    await page.goto(`${own.url}?mute=1`);
    await untilRunning(page);
    // The worker has stored the page.
    await page.evaluate(() => navigator.serviceWorker.ready);
    const stored = await waitFor('the page stored', () =>
      page.evaluate(async () => {
        const names = await caches.keys();
        if (names.length === 0) return false;
        const store = await caches.open(names[0]);
        const urls = (await store.keys()).map((request) => new URL(request.url).pathname);
        return urls.includes('/porutanga.wasm') && urls;
      }),
    );
    for (const file of ['/', '/page.js', '/porutanga.js', '/style.css', '/manifest.webmanifest']) {
      assert.ok(stored.includes(file), `${file} is not kept`);
    }

    own.server.close();
    own.server.closeAllConnections();
    await page.reload();
    await page.evaluate(() => {
      window.porutanga.followText = true;
    });
    await waitFor('the title screen, offline', async () =>
      (await textRows(page)).some((row) => row.includes('リターンキー')),
    );
    await page.keyboard.down('Enter');
    await waitFor('a game, offline', async () => (await textRows(page))[4]?.includes('SCORE'));
    await page.keyboard.up('Enter');
  } finally {
    await context.close();
    own.server.close();
  }
});

test('after a rebuild an open page keeps its own files, and the next load is the new build', async () => {
  // A copy of the page, to be rebuilt while the browser has it open.
  const copy = mkdtempSync(path.join(tmpdir(), 'porutanga-build-'));
  cpSync(webRoot, copy, { recursive: true });
  const own = await serve({ root: copy });
  const context = await browser.newContext();
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (error) => problems.push(error.message));
  // What the page's own fetch of a file gets, and which build the page is.
  const fetched = (name) => page.evaluate((file) => fetch(file).then((r) => r.text()), name);
  const build = () => page.evaluate(() => document.querySelector('meta[name="build"]')?.content ?? '1');
  const stores = () =>
    page.evaluate(async () => (await caches.keys()).filter((name) => name !== 'porutanga-pages'));
  try {
    await page.goto(`${own.url}?mute=1`);
    await untilRunning(page);
    await waitFor('the worker in charge', () =>
      page.evaluate(() => navigator.serviceWorker.controller !== null),
    );
    const [oldStore] = await waitFor('the first build stored', async () => {
      const names = await stores();
      return names.length === 1 && names;
    });
    const oldScript = readFileSync(path.join(copy, 'sound.js'), 'utf8');

    // The rebuild: the page, a script and the worker's version change.
    const index = readFileSync(path.join(copy, 'index.html'), 'utf8');
    writeFileSync(
      path.join(copy, 'index.html'),
      index.replace('<head>', '<head>\n    <meta name="build" content="2" />'),
    );
    writeFileSync(path.join(copy, 'sound.js'), `${oldScript}// the second build\n`);
    const worker = readFileSync(path.join(copy, 'offline.js'), 'utf8');
    writeFileSync(
      path.join(copy, 'offline.js'),
      worker.replace(/const kVersion = '[^']*'/, "const kVersion = 'second-build'"),
    );

    // The browser finds the new worker, which takes over the open page...
    await page.evaluate(async () => {
      const changed = new Promise((done) =>
        navigator.serviceWorker.addEventListener('controllerchange', done, { once: true }),
      );
      await (await navigator.serviceWorker.getRegistration()).update();
      await changed;
    });
    assert.ok((await stores()).includes('porutanga-second-build'));
    // ...but the page still gets its own build's files, and its store stays.
    assert.equal(await build(), '1');
    assert.equal(await fetched('sound.js'), oldScript);
    assert.ok((await stores()).includes(oldStore), 'the open page lost its store');

    // The next load is the new build, with the new files.
    await page.reload();
    await untilRunning(page);
    assert.equal(await build(), '2');
    assert.equal(await fetched('sound.js'), `${oldScript}// the second build\n`);
    // Once no page of the old build is open, its store goes.
    await page.reload();
    await untilRunning(page);
    await waitFor('the old store dropped', async () => {
      const names = await stores();
      return names.length === 1 && names[0] === 'porutanga-second-build';
    });
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
    own.server.close();
    own.server.closeAllConnections();
    rmSync(copy, { recursive: true, force: true });
  }
});

test('the page can be installed: a manifest with icons drawn from the game', async () => {
  await onPage('?mute=1', async (page) => {
    const manifest = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      return (await fetch(link.href)).json();
    });
    assert.equal(manifest.start_url, './');
    const sizes = manifest.icons.map((icon) => icon.sizes);
    assert.ok(sizes.includes('192x192') && sizes.includes('512x512'), sizes.join(' '));
    for (const icon of [...manifest.icons, { src: 'icon-32.png', sizes: '32x32' }]) {
      const shape = await page.evaluate(async (src) => {
        const image = new Image();
        image.src = src;
        await image.decode();
        const canvas = document.createElement('canvas');
        canvas.width = image.width;
        canvas.height = image.height;
        const context = canvas.getContext('2d');
        context.drawImage(image, 0, 0);
        const { data } = context.getImageData(0, 0, image.width, image.height);
        let lit = 0;
        for (let i = 0; i < data.length; i += 4) if (data[i] + data[i + 1] + data[i + 2] > 0) lit += 1;
        return `${image.width}x${image.height} ${lit > 0 && lit < image.width * image.height}`;
      }, icon.src);
      assert.equal(shape, `${icon.sizes} true`, `${icon.src}: a picture with something on it`);
    }
    const favicon = await page.getAttribute('link[rel="icon"]', 'href');
    assert.equal(favicon, 'icon-32.png');
  });
});

// ------------------------------------------------------------ gamepads

test('a gamepad plays: Start starts, A sinks, Back hides, Y ends', async () => {
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  // A standard gamepad whose buttons the test holds.
  await context.addInitScript(() => {
    const pad = {
      id: 'test pad',
      index: 0,
      connected: true,
      mapping: 'standard',
      axes: [0, 0, 0, 0],
      buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })),
    };
    window.testPad = pad;
    navigator.getGamepads = () => [pad, null, null, null];
    window.holdPad = (index, held) => {
      pad.buttons[index] = { pressed: held, value: held ? 1 : 0 };
    };
  });
  const page = await context.newPage();
  const hold = (index, held) => page.evaluate(([i, h]) => window.holdPad(i, h), [index, held]);
  try {
    await page.goto(`${base}?mute=1`);
    await untilRunning(page);
    await page.evaluate(() => {
      window.porutanga.followText = true;
      window.dispatchEvent(new Event('gamepadconnected'));
    });
    await hold(9, true); // Start
    await waitFor('the game', async () => (await textRows(page))[4]?.includes('SCORE'));
    await hold(9, false);
    const start = await waitFor('the ship', async () => shipTextRow(await textRows(page)) + 1) - 1;
    await hold(0, true); // A
    await waitFor('the ship to sink', async () => shipTextRow(await textRows(page)) > start);
    await hold(0, false);
    await hold(8, true); // Back
    await waitFor('the boss screen', async () => (await textRows(page))[0] === 'A:\\>');
    await hold(8, false);
    await hold(3, true); // Y
    const state = await endOf(page);
    assert.equal(state.end.how, 'exit');
  } finally {
    await context.close();
  }
});

// ---------------------------------------------------------- full screen

test('the full-screen button gives the page the screen and takes it back', async () => {
  await onPage('?mute=1', { width: 1366, height: 768 }, async (page) => {
    await untilRunning(page);
    const shown = () =>
      page.evaluate(() => [
        document.fullscreenElement?.tagName ?? null,
        document.getElementById('full-screen').textContent,
        document.activeElement?.id,
      ]);
    // The browser changes the screen, then tells the page: both must come.
    const becomes = async (what, wanted) => {
      let last;
      try {
        await waitFor(what, async () => {
          last = await shown();
          return JSON.stringify(last) === JSON.stringify(wanted);
        });
      } catch {
        assert.deepEqual(last, wanted, `gave up waiting for ${what}`);
      }
    };
    await becomes('the page', [null, 'Full screen', 'screen']);
    await page.click('#full-screen');
    // The keys go on to the game, not to the button.
    await becomes('full screen', ['HTML', 'Leave full screen', 'screen']);
    await page.click('#full-screen');
    await becomes('the window again', [null, 'Full screen', 'screen']);
  });
});

// ------------------------------------------------------- the boss key

// What of the page can be seen, besides the picture.
const pageFace = (page) =>
  page.evaluate(() => {
    const seen = (id) => {
      const element = document.getElementById(id);
      if (!element) return false;
      const box = element.getBoundingClientRect();
      return box.width > 0 && box.height > 0 && getComputedStyle(element).visibility !== 'hidden';
    };
    const boxes = [...document.querySelectorAll('#screen, #pad button')].map((element) => {
      const box = element.getBoundingClientRect();
      return [box.x, box.y, box.width, box.height].join(' ');
    });
    return {
      title: document.title,
      icon: document.querySelector('link[rel="icon"]').getAttribute('href').slice(0, 14),
      shown: ['screen', 'controls', 'keys', 'pad', 'touch-keys', 'status', 'end'].filter(seen),
      boxes, // where the picture and the keys are: they do not move
    };
  });

for (const { name, phone } of [
  { name: 'a computer', phone: false },
  { name: 'a phone', phone: true },
]) {
  test(`on ${name} the boss screen leaves the picture alone under a plain title, and RETURN brings the page back`, async () => {
    const page = phone ? await openPhone('?mute=1') : await open('?mute=1', { width: 1366, height: 768 });
    const cdp = phone ? await page.context().newCDPSession(page) : null;
    // A key held until the machine has seen what it does.
    const hold = async (key, what, until) => {
      if (phone) await touchDown(page, cdp, [{ id: 1, on: key === 'Escape' ? '#pad-esc' : '#pad-return' }]);
      else await page.keyboard.down(key);
      await waitFor(what, until);
      if (phone) await touchUp(cdp);
      else await page.keyboard.up(key);
    };
    try {
      await page.evaluate(() => {
        window.porutanga.followText = true;
      });
      await waitFor('the title screen', async () =>
        (await textRows(page)).some((row) => row.includes('リターンキー')),
      );
      const face = await pageFace(page);
      assert.equal(face.title, 'ポルタンガ！');
      assert.ok(face.shown.includes('controls'), face.shown.join(' '));
      const game = async () => (await textRows(page))[4]?.includes('SCORE');
      const boss = async () => (await textRows(page))[0] === 'A:\\>';
      await hold('Enter', 'the game', game);
      await hold('Escape', 'the boss screen', boss);
      await waitFor('the plain page', async () => (await pageState(page)).disguised);
      // On a touch screen the PC-9801's keys stay, for RETURN.
      assert.deepEqual(await pageFace(page), {
        title: 'MS-DOS Prompt',
        icon: 'data:image/png',
        shown: phone ? ['screen', 'pad'] : ['screen'],
        boxes: face.boxes,
      });
      await hold('Enter', 'the game again', game);
      await waitFor('the page again', async () => !(await pageState(page)).disguised);
      assert.deepEqual(await pageFace(page), face);

      // Once more, and XFER: the farewell, and an end a player understands.
      await hold('Escape', 'the boss screen again', boss);
      if (phone) await touchDown(page, cdp, [{ id: 1, on: '#pad-xfer' }]);
      else await page.keyboard.down('AltRight');
      await endOf(page);
      if (phone) await touchUp(cdp);
      else await page.keyboard.up('AltRight');
      assert.equal(await page.title(), 'ポルタンガ！');
      const said = await page.textContent('#end-text');
      assert.doesNotMatch(said, /status/);
      assert.match(said, /Goodbye/);
      assert.deepEqual(page.problems, []);
    } finally {
      await page.context().close();
    }
  });
}

// ----------------------------------------------------- the first touch

// Where every control of the page is.
const controlBoxes = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll('#controls > *, #pad > *, #screen')].map((element) => {
      const box = element.getBoundingClientRect();
      return `${element.id || element.tagName} ${box.x} ${box.y} ${box.width} ${box.height}`;
    }),
  );

test('the first click lands where it was aimed: the sound starting moves nothing', async () => {
  await onPage('?mute=0', { width: 1366, height: 768 }, async (page) => {
    await untilRunning(page);
    await waitFor('the page laid out', async () => (await page.textContent('#status')) === '');
    const before = await controlBoxes(page);
    assert.equal(await page.textContent('#sound'), 'Sound: starts with a key');
    // The first gesture of the page, on Full screen: it starts the sound
    // (the button's text changes) and must still be a click on the button.
    const box = await page.locator('#full-screen').boundingBox();
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.down();
    await waitFor('the sound', async () => (await page.textContent('#sound')) === 'Sound: on');
    assert.deepEqual(await controlBoxes(page), before);
    await page.mouse.up();
    await waitFor('full screen', () => page.evaluate(() => document.fullscreenElement !== null));
    await page.evaluate(() => document.exitFullscreen());
    // And the first click on the sound button itself does not mute it.
  });
  await onPage('?mute=0', { width: 1366, height: 768 }, async (page) => {
    await untilRunning(page);
    await page.click('#sound');
    assert.equal(await page.textContent('#sound'), 'Sound: on');
  });
});

test('on a phone either way up the first touch moves no control, and the keys are told', async () => {
  for (const viewport of [kPhone, { width: kPhone.height, height: kPhone.width }]) {
    const page = await openPhone('?mute=0', viewport);
    try {
      const cdp = await page.context().newCDPSession(page);
      await untilRunning(page);
      await waitFor('the page laid out', async () => (await page.textContent('#status')) === '');
      // How to play, beside the keys, in sight.
      const hint = page.locator('#touch-keys');
      assert.ok(await hint.isVisible(), `no hint at ${viewport.width} x ${viewport.height}`);
      assert.match(await hint.textContent(), /Hold the picture to sink, let go to climb; → fires; ESC hides/);
      const box = await hint.boundingBox();
      assert.ok(box.y >= 0 && box.y + box.height <= viewport.height, `the hint is off the screen: ${JSON.stringify(box)}`);
      const before = await controlBoxes(page);
      await touchDown(page, cdp, [{ id: 1, on: '#scale' }]);
      await waitFor('the sound', async () => (await page.textContent('#sound')) === 'Sound: on');
      assert.deepEqual(await controlBoxes(page), before, `at ${viewport.width} x ${viewport.height}`);
      await touchUp(cdp);
    } finally {
      await page.context().close();
    }
  }
});

test('mute and the scale chosen are kept for the next visit, and the address still wins', async () => {
  const context = await browser.newContext({ viewport: { width: 1366, height: 768 } });
  const page = await context.newPage();
  try {
    await page.goto(base);
    await untilRunning(page);
    await page.click('#sound'); // starts the sound
    await page.click('#sound'); // mutes it
    assert.equal(await page.textContent('#sound'), 'Sound: muted');
    await page.selectOption('#scale', '2');
    await page.reload();
    await untilRunning(page);
    assert.equal(await page.textContent('#sound'), 'Sound: muted');
    assert.equal(await page.inputValue('#scale'), '2');
    await page.goto(`${base}?mute=0&scale=whole`);
    await untilRunning(page);
    assert.equal(await page.textContent('#sound'), 'Sound: starts with a key');
    assert.equal(await page.inputValue('#scale'), 'whole');
  } finally {
    await context.close();
  }
});
