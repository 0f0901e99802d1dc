// The page around the machine: starts a run of the WebAssembly host, gives it
// the keys, shows its pictures, plays its beeper, and offers a fresh start
// when the program ends.
//
// URL parameters:
//   args=WORDS     the command line as for the executable: machine options
//                  (--timer-clock 2.4576, --dos-memory 5, --start-time ...)
//                  and the DOS program's arguments (-S: no sound)
//   replay=FILE    a scenario script (as for --headless) to replay
//   speed=N        machine seconds a second for a replay (0: flat out)
//   scale=N|fit    whole-number scale of the picture; aspect=1:1 for square dots
//   mute=1         start muted
import createPorutanga from './porutanga.js';
import { HeldKeys, pc98Key } from './keymap.js';
import { Sound } from './sound.js';
import { splitWords } from './words.js';

// Input records for the host (see src/host/web/web_host.hpp).
const kKey = 0;
const kReleaseAll = 1;
const kStop = 2;

const params = new URLSearchParams(location.search);
const $ = (id) => document.getElementById(id);
const canvas = $('screen');
const context = canvas.getContext('2d', { alpha: false });
const scaleChoice = $('scale');
const aspectBox = $('aspect');
const soundButton = $('sound');
const stopButton = $('stop');
const replayChooser = $('replay-file');
const statusLine = $('status');
const endPanel = $('end');
const endText = $('end-text');
const againButton = $('again');
const replayAgainButton = $('replay-again');
const dumpList = $('dumps');

const sound = new Sound();
const held = new HeldKeys();

// What the page shows of itself, also for scripts that drive it (tests).
const page = {
  state: 'loading', // then 'running' and 'ended', run after run
  runs: 0,
  replaying: false,
  end: null, // { how, status, message, screen } of the last run
  files: {}, // the dumps the last replay wrote, by name, as text
  samplesPlayed: 0, // beeper samples sent to the sound device
};
window.porutanga = page;

// ------------------------------------------------- what the machine calls

const bridge = {
  queue: [],
  wake: null,
  timer: 0,
  channel: new MessageChannel(),

  // Gives the browser the thread until `ms` have passed or input arrives.
  wait(ms) {
    return new Promise((resolve) => {
      this.wake = resolve;
      if (this.queue.length > 0) this.wakeUp();
      // A wait of nothing is one turn of the event loop, without the 4 ms a
      // chain of timeouts gets clamped to.
      else if (ms <= 0) this.channel.port2.postMessage(null);
      else this.timer = setTimeout(() => this.wakeUp(), ms);
    });
  },
  wakeUp() {
    clearTimeout(this.timer);
    const wake = this.wake;
    this.wake = null;
    if (wake) wake();
  },
  send(kind, code = 0, held = false) {
    this.queue.push(kind, code, held ? 1 : 0);
    this.wakeUp();
  },
  takeInput(heap, at, capacity) {
    const count = Math.min(capacity, this.queue.length / 3);
    heap.set(this.queue.slice(0, count * 3), at);
    this.queue.splice(0, count * 3);
    return count;
  },

  fourByThree: () => aspectBox.checked,
  present(pixels, width, height) {
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      layout();
    }
    // A view on the machine's memory: putImageData copies it.
    const view = new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.length);
    context.putImageData(new ImageData(view, width, height), 0, 0);
  },
  soundWanted: () => sound.wanted,
  play(samples) {
    sound.play(samples);
    page.samplesPlayed += samples.length;
  },
  ended(how, status, message, screen) {
    page.end = { how, status, message, screen };
  },
};
bridge.channel.port1.onmessage = () => bridge.wakeUp();

// --------------------------------------------------------------- picture

// The picture at a whole number of device pixels a dot, as large as fits
// (or as chosen), so that every dot stays square-edged.
function layout() {
  const ratio = window.devicePixelRatio || 1;
  const width = canvas.width;
  const height = canvas.height;
  let scale = Number(scaleChoice.value);
  if (!(scale >= 1)) {
    const stage = $('stage');
    const rest = document.documentElement.scrollHeight - stage.offsetHeight;
    const roomWidth = stage.parentElement.clientWidth * ratio;
    const roomHeight = Math.max(height, (window.innerHeight - rest) * ratio);
    scale = Math.max(1, Math.floor(Math.min(roomWidth / width, roomHeight / height)));
  }
  canvas.style.width = `${(width * scale) / ratio}px`;
  canvas.style.height = `${(height * scale) / ratio}px`;
}

// ------------------------------------------------------------------ keys

function formField(target) {
  return (
    target instanceof HTMLInputElement ||
    target instanceof HTMLSelectElement ||
    target instanceof HTMLTextAreaElement
  );
}

function onKey(event, down) {
  if (formField(event.target)) return;
  if (down) sound.start();
  if (pc98Key(event.code) === undefined) return;
  // The machine's keys are the machine's: no scrolling, no find bar, no
  // focus moving on; shortcuts with the OS key still reach the browser.
  if (!event.metaKey) event.preventDefault();
  if (page.state !== 'running') return;
  const code = down ? held.press(event.code) : held.release(event.code);
  if (code !== undefined) bridge.send(kKey, code, down);
}

addEventListener('keydown', (event) => onKey(event, true));
addEventListener('keyup', (event) => onKey(event, false));
// Key-ups of a page without the keyboard go elsewhere; a key left held
// would stay held for the game.
function releaseAll() {
  held.clear();
  if (page.state === 'running') bridge.send(kReleaseAll);
}
addEventListener('blur', releaseAll);
document.addEventListener('visibilitychange', () => {
  if (document.hidden) releaseAll();
});
addEventListener('pointerdown', () => sound.start());

// -------------------------------------------------------------- controls

function showSound() {
  if (sound.muted) soundButton.textContent = 'Sound: muted';
  else if (!sound.context) soundButton.textContent = 'Sound: starts with a key';
  else soundButton.textContent = 'Sound: on';
  soundButton.setAttribute('aria-pressed', String(sound.muted));
}

function backToScreen() {
  canvas.focus({ preventScroll: true });
}

soundButton.addEventListener('click', () => {
  if (sound.context) sound.setMuted(!sound.muted);
  sound.start();
  showSound();
  backToScreen();
});
scaleChoice.addEventListener('change', () => {
  layout();
  backToScreen();
});
aspectBox.addEventListener('change', backToScreen);
stopButton.addEventListener('click', () => {
  if (page.state === 'running') bridge.send(kStop);
  backToScreen();
});
canvas.addEventListener('pointerdown', backToScreen);
addEventListener('resize', layout);

// ------------------------------------------------------------------ runs

let module = null;
let lastReplay = null;
let next = null; // what to run once the current run has ended

function setStatus(text) {
  statusLine.textContent = text;
}

function endMessage(end) {
  switch (end.how) {
    case 'exit':
      return `The program ended with exit status ${end.status}.`;
    case 'stopped':
      return 'Switched off.';
    case 'ended':
      return 'The replay switched the machine off at its end.';
    case 'timeout':
      return `The replay was switched off: ${end.message}.`;
    case 'fault':
      return `The machine stopped: ${end.message}`;
    default:
      return end.message;
  }
}

function listDumps(folder) {
  page.files = {};
  dumpList.replaceChildren();
  let names = [];
  try {
    names = module.FS.readdir(folder).filter((name) => name !== '.' && name !== '..');
  } catch {
    return;
  }
  if (names.length === 0) return;
  const decoder = new TextDecoder();
  const heading = document.createElement('p');
  heading.textContent = 'The replay wrote:';
  dumpList.append(heading);
  for (const name of names.sort()) {
    const bytes = module.FS.readFile(`${folder}/${name}`);
    page.files[name] = decoder.decode(bytes);
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], { type: 'text/plain' }));
    link.download = name;
    link.textContent = name;
    dumpList.append(link, ' ');
  }
}

async function run(replay) {
  page.runs += 1;
  page.replaying = replay !== null;
  page.end = null;
  page.files = {};
  page.state = 'running';
  lastReplay = replay;
  bridge.queue = [];
  held.clear();
  endPanel.hidden = true;
  dumpList.replaceChildren();
  stopButton.disabled = false;
  setStatus(
    replay
      ? `Replaying ${replay.name}: the keys come from the script, yours are not used.`
      : 'Running.',
  );

  const args = splitWords(params.get('args') ?? '').join('\n');
  const speed = replay ? Number(params.get('speed') ?? '1') : 1;
  const folder = `/replays/${page.runs}`;
  await module.ccall(
    'porutanga_run',
    'number',
    ['string', 'string', 'string', 'number', 'string'],
    [args, replay ? replay.text : '', replay ? replay.name : '', Number.isFinite(speed) ? speed : 1, folder],
    { async: true },
  );

  const end = page.end ?? { how: 'fault', status: 3, message: 'no report from the machine' };
  if (replay) listDumps(folder);
  stopButton.disabled = true;
  endText.textContent = endMessage(end);
  if (end.message && !['refused', 'fault', 'timeout'].includes(end.how)) {
    endText.textContent += ` ${end.message}`;
  }
  replayAgainButton.hidden = !replay;
  endPanel.hidden = false;
  setStatus('');
  page.state = 'ended';
  if (next) {
    const start = next;
    next = null;
    start();
  }
}

// Starts `replay` (or live play for null) now, or once the current run ends.
function startSoon(replay) {
  const start = () => run(replay);
  if (page.state === 'running') {
    next = start;
    bridge.send(kStop);
  } else {
    start();
  }
}

againButton.addEventListener('click', () => {
  startSoon(null);
  backToScreen();
});
replayAgainButton.addEventListener('click', () => {
  startSoon(lastReplay);
  backToScreen();
});
replayChooser.addEventListener('change', async () => {
  const file = replayChooser.files[0];
  if (!file) return;
  const replay = { name: file.name, text: await file.text() };
  replayChooser.value = '';
  startSoon(replay);
  backToScreen();
});

async function replayFromUrl(path) {
  const response = await fetch(path);
  if (!response.ok) throw new Error(`${path}: ${response.status} ${response.statusText}`);
  return { name: path.split('/').pop(), text: await response.text() };
}

async function main() {
  if (params.get('scale')) scaleChoice.value = params.get('scale');
  if (params.get('aspect') === '1:1') aspectBox.checked = false;
  if (params.get('mute') === '1') sound.setMuted(true);
  showSound();
  layout();
  setStatus('Loading…');
  try {
    module = await createPorutanga({ page: bridge });
    const path = params.get('replay');
    const replay = path ? await replayFromUrl(path) : null;
    backToScreen();
    await run(replay);
  } catch (error) {
    page.state = 'failed';
    setStatus(`The page could not start the machine: ${error.message ?? error}`);
  }
}

// The sound button's text follows the first gesture too.
addEventListener('keydown', showSound);
addEventListener('pointerdown', showSound);

main();
