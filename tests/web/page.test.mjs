// The page's own pieces, in node: the key map from the hosts' table, the key
// tracking, the gamepad's keys, the picture's fit, the sample queue between
// the machine and the sound device, and the splitting of ?args=.
//
//   node --test tests/web/page.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { fitPicture } from '../../web/fit.js';
import { PadKeys, kPadReaders } from '../../web/gamepad.js';
import { HeldKeys, kKeyMap, pc98Key } from '../../web/keymap.js';
import { kKeyTable } from '../../web/keymap-table.js';
import { SampleQueue } from '../../web/sample-queue.js';
import { splitWords } from '../../web/words.js';

const source = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

test('the page maps every key of the generated table, each KeyboardEvent.code once', () => {
  // web/keymap-table.js is written from the hosts' C++ table, and the suite
  // checks it is up to date (web.keymap_table); a code given twice would
  // leave only its last row in the map.
  assert.ok(kKeyTable.length > 100, `only ${kKeyTable.length} keys in the table`);
  const seen = new Set();
  for (const [name, code] of kKeyTable) {
    assert.ok(!seen.has(name), `${name} is in the table twice`);
    seen.add(name);
    assert.ok(Number.isInteger(code) && code >= 0 && code < 0x80, `${name}: code ${code}`);
    assert.equal(pc98Key(name), code, name);
  }
  assert.equal(kKeyMap.size, kKeyTable.length);
});

test('the keys the game plays with', () => {
  assert.equal(pc98Key('Escape'), 0x00);
  assert.equal(pc98Key('Enter'), 0x1c);
  assert.equal(pc98Key('Space'), 0x34);
  assert.equal(pc98Key('ArrowRight'), 0x3c);
  for (const xfer of ['Convert', 'AltRight', 'ContextMenu']) assert.equal(pc98Key(xfer), 0x35);
  assert.equal(pc98Key('F11'), undefined); // the browser's full screen stays the browser's
  assert.equal(pc98Key('MetaLeft'), undefined);
});

test('a PC-9801 key shared by two host keys is held while either is', () => {
  const held = new HeldKeys();
  assert.equal(held.press('ShiftLeft'), 0x70);
  assert.equal(held.press('ShiftRight'), undefined);
  assert.equal(held.press('ShiftLeft'), undefined); // auto-repeat
  assert.equal(held.release('ShiftLeft'), undefined);
  assert.equal(held.release('ShiftRight'), 0x70);
  assert.equal(held.release('ShiftRight'), undefined);
  assert.equal(held.release('KeyA'), undefined); // went down before the page had the keyboard
  assert.equal(held.press('F12'), undefined); // no PC-9801 key
});

test('forgetting every key: what was held can be pressed again', () => {
  const held = new HeldKeys();
  held.press('Space');
  held.clear();
  assert.equal(held.release('Space'), undefined);
  assert.equal(held.press('Space'), 0x34);
});

test('fingers and keys on one PC-9801 key: held while any of them is', () => {
  const held = new HeldKeys();
  assert.equal(held.press('pointer:3', 0x34), 0x34);
  assert.equal(held.press('Space'), undefined);
  assert.equal(held.press('pointer:3', 0x34), undefined); // the same finger
  assert.equal(held.release('pointer:3'), undefined);
  assert.equal(held.release('Space'), 0x34);
  assert.equal(held.press('pad:0:A', undefined), undefined); // no PC-9801 key
});

// The machine's gamepad table (host/common/gamepad_keys.cpp), as the page
// gets it from porutanga_pad_table: names, and PC-9801 keys from
// host/common/keys.hpp.
function padTable() {
  const keys = new Map();
  const constants = readFileSync(path.join(source, 'src/host/common/keys.hpp'), 'utf8');
  for (const match of constants.matchAll(/(kKey\w+)\s*=\s*0x([0-9A-Fa-f]+)/g)) {
    keys.set(match[1], Number.parseInt(match[2], 16));
  }
  const text = readFileSync(path.join(source, 'src/host/common/gamepad_keys.cpp'), 'utf8');
  const mappings = [...text.matchAll(/\{PadInput::\w+, (kKey\w+), "([^"]+)"\}/g)].map((m) => ({
    name: m[2],
    key: keys.get(m[1]),
  }));
  const number = (name) =>
    Number(readFileSync(path.join(source, 'src/host/common/gamepad_keys.hpp'), 'utf8').match(
      new RegExp(`${name} = ([0-9.]+)`),
    )[1]);
  return { press: number('kPadPress'), release: number('kPadRelease'), keys: mappings };
}

// A standard gamepad with the given buttons held, the left stick at `down`
// and the right trigger at `trigger`.
function gamepad({ index = 0, held = [], down = 0, trigger = 0 } = {}) {
  const buttons = Array.from({ length: 17 }, (_, i) => ({
    pressed: held.includes(i),
    value: held.includes(i) ? 1 : 0,
  }));
  buttons[7] = { pressed: trigger > 0.1, value: trigger };
  return { index, connected: true, mapping: 'standard', axes: [0, down, 0, 0], buttons };
}

test("the gamepad: the page reads every input of the machine's table", () => {
  const table = padTable();
  assert.ok(table.keys.length >= 8, `read only ${table.keys.length} mappings`);
  assert.ok(table.keys.every(({ key }) => key !== undefined), JSON.stringify(table.keys));
  assert.doesNotThrow(() => new PadKeys(table));
  assert.deepEqual(
    [...kPadReaders.keys()].sort(),
    table.keys.map(({ name }) => name).sort(),
    'the page reads inputs the table does not have',
  );
  assert.throws(() => new PadKeys({ ...table, keys: [{ name: 'Z', key: 0 }] }), /"Z"/);
});

test('the gamepad: which input of the standard layout holds which key', () => {
  const table = padTable();
  const code = (name) => table.keys.find((k) => k.name === name).key;
  const cases = [
    { pad: { held: [0] }, input: 'A' },
    { pad: { held: [13] }, input: 'd-pad down' },
    { pad: { down: 0.8 }, input: 'left stick down' },
    { pad: { held: [1] }, input: 'B' },
    { pad: { trigger: 0.9 }, input: 'right trigger' },
    { pad: { held: [9] }, input: 'Start' },
    { pad: { held: [8] }, input: 'Back/Select' },
    { pad: { held: [3] }, input: 'Y' },
    { pad: { down: table.press - 0.05 }, input: null }, // the stick not far enough
    { pad: { trigger: table.press - 0.05 }, input: null },
    { pad: { held: [2, 12, 14, 15] }, input: null }, // X and the rest of the d-pad
  ];
  for (const { pad, input } of cases) {
    const changes = new PadKeys(table).read([gamepad(pad)]);
    assert.deepEqual(
      changes,
      input ? [{ source: `pad:0:${input}`, key: code(input), held: true }] : [],
      JSON.stringify(pad),
    );
  }
});

test('the gamepad: changes only, a stick lets go below its release point, unplugged lets go', () => {
  const table = padTable();
  const space = pc98Key('Space');
  const pads = new PadKeys(table);
  assert.deepEqual(pads.read([gamepad({ held: [0] })]), [
    { source: 'pad:0:A', key: space, held: true },
  ]);
  assert.deepEqual(pads.read([gamepad({ held: [0] })]), []);
  const between = (table.press + table.release) / 2;
  assert.deepEqual(pads.read([gamepad({ held: [0], down: 1 }), gamepad({ index: 1, held: [9] })]), [
    { source: 'pad:0:left stick down', key: space, held: true },
    { source: 'pad:1:Start', key: pc98Key('Enter'), held: true },
  ]);
  // Between the two points the stick stays held...
  assert.deepEqual(pads.read([gamepad({ held: [0], down: between }), gamepad({ index: 1, held: [9] })]), []);
  assert.deepEqual(pads.read([gamepad({ down: between }), null]), [
    { source: 'pad:0:A', key: space, held: false },
    { source: 'pad:1:Start', key: pc98Key('Enter'), held: false },
  ]);
  // ...and lets go below the release point; a pad gone lets go of all.
  assert.deepEqual(pads.read([gamepad({ down: table.release - 0.05 })]), [
    { source: 'pad:0:left stick down', key: space, held: false },
  ]);
  pads.read([gamepad({ down: 1 })]);
  assert.deepEqual(pads.read([]), [{ source: 'pad:0:left stick down', key: space, held: false }]);
  // Not held before, the stick between the points is not held.
  assert.deepEqual(new PadKeys(table).read([gamepad({ down: between })]), []);
});

test('the fit: the room filled with the shape kept, sharp by whole device pixels', () => {
  const picture = { width: 640, height: 480 };
  const cases = [
    // a 1920 x 1080 page, its height binding
    { room: [1896, 980], mode: 'fit', ratio: 1, want: [1306, 980, 2, true] },
    { room: [1896, 980], mode: 'whole', ratio: 1, want: [1280, 960, 1, false] },
    // exactly three times: no smoothing
    { room: [1920, 1440], mode: 'fit', ratio: 1, want: [1920, 1440, 3, false] },
    // a phone at 3 device pixels a CSS pixel, its width binding
    { room: [366, 600], mode: 'fit', ratio: 3, want: [366, 823 / 3, 1, true] },
    { room: [366, 600], mode: 'whole', ratio: 3, want: [640 / 3, 160, 1, false] },
    // smaller than the picture: the fit shrinks it, whole numbers do not
    { room: [320, 240], mode: 'fit', ratio: 1, want: [320, 240, 1, true] },
    { room: [320, 240], mode: 'whole', ratio: 1, want: [640, 480, 1, false] },
    // a chosen scale, whatever the room
    { room: [320, 240], mode: '2', ratio: 2, want: [640, 480, 1, false] },
    { room: [320, 240], mode: 'nonsense', ratio: 1, want: [640, 480, 1, false] },
  ];
  for (const { room, mode, ratio, want } of cases) {
    const fit = fitPicture({ mode, roomWidth: room[0], roomHeight: room[1], ratio, ...picture });
    assert.deepEqual(
      [fit.cssWidth, fit.cssHeight, fit.sharp, fit.smooth],
      want,
      `${mode} in ${room.join(' x ')} at ${ratio}`,
    );
  }
});

const chunk = (from, n) => Float32Array.from({ length: n }, (_, i) => from + i);

test('the sound starts once the lead is queued, and in order', () => {
  const queue = new SampleQueue(4, 100);
  const out = new Float32Array(3);
  queue.push(chunk(1, 3));
  queue.pull(out);
  assert.deepEqual([...out], [0, 0, 0]); // still building the lead
  queue.push(chunk(4, 3));
  queue.pull(out);
  assert.deepEqual([...out], [1, 2, 3]);
  queue.pull(out);
  assert.deepEqual([...out], [4, 5, 6]);
});

test('running dry gives silence and builds the lead up again', () => {
  const queue = new SampleQueue(2, 100);
  const out = new Float32Array(4);
  queue.push(chunk(1, 3));
  queue.pull(out);
  assert.deepEqual([...out], [1, 2, 3, 0]);
  queue.push(chunk(7, 1));
  queue.pull(out);
  assert.deepEqual([...out], [0, 0, 0, 0]);
  queue.push(chunk(8, 1));
  queue.pull(out);
  assert.deepEqual([...out], [7, 8, 0, 0]);
});

test('far ahead of the device, the oldest samples go, down to the lead', () => {
  const queue = new SampleQueue(2, 5);
  queue.push(chunk(1, 4));
  queue.push(chunk(5, 2)); // 6 queued, more than 5: keep the newest 2
  assert.equal(queue.queued, 2);
  const out = new Float32Array(2);
  queue.pull(out);
  assert.deepEqual([...out], [5, 6]);
});

test('a flush silences what is queued', () => {
  const queue = new SampleQueue(1, 100);
  queue.push(chunk(1, 5));
  queue.flush();
  const out = new Float32Array(2);
  queue.pull(out);
  assert.deepEqual([...out], [0, 0]);
});

test('?args= splits into words as a shell would', () => {
  assert.deepEqual(splitWords(''), []);
  assert.deepEqual(splitWords('  -S  '), ['-S']);
  assert.deepEqual(splitWords('--timer-clock 2.4576 -- -s'), ['--timer-clock', '2.4576', '--', '-s']);
  assert.deepEqual(splitWords('--start-time "1994-04-01 12:00:00"'), [
    '--start-time',
    '1994-04-01 12:00:00',
  ]);
  assert.deepEqual(splitWords("a'b c'd ''"), ['ab cd', '']);
});
