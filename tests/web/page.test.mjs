// The page's own pieces, in node: the key map from the hosts' table, the key
// tracking, the sample queue between the machine and the sound device, and
// the splitting of ?args=.
//
//   node --test tests/web/page.test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { HeldKeys, kKeyMap, pc98Key } from '../../web/keymap.js';
import { kKeyTable } from '../../web/keymap-table.js';
import { SampleQueue } from '../../web/sample-queue.js';
import { splitWords } from '../../web/words.js';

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
