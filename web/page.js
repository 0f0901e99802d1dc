// The page around the machine: starts a run of the WebAssembly host, gives it
// the keys, shows its pictures, plays its beeper, and offers a fresh start
// when the program ends.
//
// URL parameters:
//   args=WORDS     the command line as for the executable: machine options
//                  (--timer-clock 2.4576, --dos-memory 5, --start-time ...)
//                  and the DOS program's arguments (-S: no sound)
//   replay=FILE    a scenario script (as for --headless) to replay, from
//                  this page's own site only
//   speed=N        machine seconds a second for a replay (0: flat out)
//   scale=fit|whole|N  how the picture fills the page (web/fit.js)
//   aspect=1:1     square dots instead of the 4:3 monitor
//   mute=1         start muted
// Without scale= or mute=, the page starts with the choice made on it last
// (kept in the browser's local storage).
import createPorutanga from './porutanga.js';
import { fitPicture } from './fit.js';
import { PadKeys } from './gamepad.js';
import { HeldKeys, pc98Key } from './keymap.js';
import { Sound } from './sound.js';
import { holdWhileTouched } from './touch.js';
import { splitWords } from './words.js';

// Input records for the host (see src/host/web/web_host.hpp).
const kKey = 0;
const kReleaseAll = 1;
const kStop = 2;

const params = new URLSearchParams(location.search);
const $ = (id) => document.getElementById(id);
const canvas = $('screen');
// Not desynchronized: cheaper headless, but a headed Chromium on X showed
// such a canvas black, often or always (docs/PERFORMANCE.md).
const context = canvas.getContext('2d', { alpha: false });
// The machine's picture, dot for dot; the screen shows it enlarged.
const picture = document.createElement('canvas');
picture.width = canvas.width;
picture.height = canvas.height;
const pictureContext = picture.getContext('2d', { alpha: false });
const stage = $('stage');
const pad = $('pad');
const fullScreenButton = $('full-screen');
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
  waits: 0, // times the machine gave the browser its thread
  presents: 0, // pictures the machine handed over
  followText: false, // set it to have `text` follow the text screen
  text: '', // the text screen with the last picture, a line a row, when followed
  replayLimit: 0, // the largest script a replay takes, in bytes
  disguised: false, // the machine's screen is an idle DOS prompt, and so is the page
  // The sound device's own latency, in seconds, once the sound has started
  // (the page's lead, web/sample-queue.js, comes on top).
  // Whether the sound rests (suspended through silence or mute), and how
  // often silence has put it to rest.
  get soundResting() {
    return sound.resting;
  },
  get soundRests() {
    return sound.rests;
  },
  get soundLatency() {
    const audio = sound.context;
    return audio ? { base: audio.baseLatency ?? 0, output: audio.outputLatency ?? 0 } : null;
  },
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
    ++page.waits;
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
  // `areas`: x, y, w, h of each area that differs from the picture before.
  present(pixels, width, height, areas) {
    ++page.presents;
    const resized = picture.width !== width || picture.height !== height;
    if (resized) {
      picture.width = width;
      picture.height = height;
    }
    // A view on the machine's memory: putImageData copies only the areas.
    const view = new Uint8ClampedArray(pixels.buffer, pixels.byteOffset, pixels.length);
    const image = new ImageData(view, width, height);
    if (resized) {
      pictureContext.putImageData(image, 0, 0);
      layout();
      return;
    }
    // Shown at its own size, the areas go straight onto the page as well;
    // enlarged, they are drawn from the picture once it is complete (each
    // draw from a canvas changed since the last one copies all of it).
    const straight = canvas.width === width && canvas.height === height;
    for (let i = 0; i + 3 < areas.length; i += 4) {
      const [x, y, w, h] = areas.subarray(i, i + 4);
      pictureContext.putImageData(image, 0, 0, x, y, w, h);
      if (straight) context.putImageData(image, 0, 0, x, y, w, h);
    }
    if (straight) return;
    for (let i = 0; i + 3 < areas.length; i += 4) {
      paint(areas[i], areas[i + 1], areas[i + 2], areas[i + 3]);
    }
  },
  textWanted: () => page.followText,
  showText(rows) {
    page.text = rows;
  },
  disguise(on, title) {
    showDisguise(on, title);
  },
  soundWanted: () => sound.wanted,
  play(samples) {
    if (sound.play(samples)) page.samplesPlayed += samples.length;
  },
  ended(how, status, message, screen) {
    page.end = { how, status, message, screen };
  },
};
bridge.channel.port1.onmessage = () => bridge.wakeUp();

// --------------------------------------------------------------- picture

// The picture as large as its room allows (or as chosen), its shape kept:
// see web/fit.js.
function layout() {
  const ratio = window.devicePixelRatio || 1;
  const width = picture.width;
  const height = picture.height;
  const mode = scaleChoice.value;
  const fit = fitPicture({
    mode,
    roomWidth: stage.clientWidth,
    roomHeight: stage.clientHeight,
    width,
    height,
    ratio,
  });
  // A chosen scale larger than the room makes the room larger: the page
  // scrolls instead of cutting the picture.
  const chosen = mode !== 'fit' && mode !== 'whole';
  stage.style.minWidth = chosen ? `${fit.cssWidth}px` : '';
  stage.style.minHeight = chosen ? `${fit.cssHeight}px` : '';
  canvas.style.width = `${fit.cssWidth}px`;
  canvas.style.height = `${fit.cssHeight}px`;
  canvas.classList.toggle('smooth', fit.smooth);
  if (canvas.width !== width * fit.sharp || canvas.height !== height * fit.sharp) {
    canvas.width = width * fit.sharp;
    canvas.height = height * fit.sharp;
  }
  paint();
}

// The shown canvas is the picture enlarged a whole number of times: an
// area of it is drawn again alone.
function paint(x = 0, y = 0, w = picture.width, h = picture.height) {
  const sharp = canvas.width / picture.width;
  context.imageSmoothingEnabled = false;
  context.drawImage(picture, x, y, w, h, x * sharp, y * sharp, w * sharp, h * sharp);
}

// -------------------------------------------------------- the boss key

// While the game hides behind its DOS prompt the page hides too: the
// picture alone (style.css), a neutral title and a plain icon.
const gameTitle = document.title;
const iconLink = document.querySelector('link[rel="icon"]');
const gameIcon = iconLink.getAttribute('href');
let plainIcon = null;
function plainIconUrl() {
  if (plainIcon) return plainIcon;
  const icon = document.createElement('canvas');
  icon.width = icon.height = 32;
  const draw = icon.getContext('2d');
  draw.fillStyle = '#000';
  draw.fillRect(0, 0, 32, 32);
  draw.fillStyle = '#c0c0c0';
  draw.fillRect(4, 22, 10, 3);
  plainIcon = icon.toDataURL('image/png');
  return plainIcon;
}
function showDisguise(on, title = '') {
  page.disguised = on;
  document.body.classList.toggle('disguised', on);
  document.title = on ? title : gameTitle;
  iconLink.setAttribute('href', on ? plainIconUrl() : gameIcon);
}

// ------------------------------------------------------------------ keys

function formField(target) {
  return (
    target instanceof HTMLInputElement ||
    target instanceof HTMLSelectElement ||
    target instanceof HTMLTextAreaElement
  );
}

// Every way of holding a key (keyboard, fingers, gamepads) goes through
// here: a PC-9801 key is held while any of its sources is.
function press(source, code) {
  if (page.state !== 'running') return;
  const changed = held.press(source, code);
  if (changed !== undefined) bridge.send(kKey, changed, true);
}

function release(source) {
  if (page.state !== 'running') return;
  const changed = held.release(source);
  if (changed !== undefined) bridge.send(kKey, changed, false);
}

function onKey(event, down) {
  if (formField(event.target)) return;
  if (down) sound.start();
  const code = pc98Key(event.code);
  if (code === undefined) return;
  // The machine's keys are the machine's: no scrolling, no find bar, no
  // focus moving on; shortcuts with the OS key still reach the browser.
  if (!event.metaKey) event.preventDefault();
  if (down) press(event.code, code);
  else release(event.code);
}

addEventListener('keydown', (event) => onKey(event, true));
addEventListener('keyup', (event) => onKey(event, false));
// Key-ups of a page without the keyboard go elsewhere; a key left held
// would stay held for the game.
function releaseAll() {
  held.clear();
  padKeys?.clear();
  if (page.state === 'running') bridge.send(kReleaseAll);
}
addEventListener('blur', releaseAll);
document.addEventListener('visibilitychange', () => {
  if (document.hidden) releaseAll();
});
addEventListener('pointerdown', () => sound.start());
// A finger lets the page start sound only as it lifts.
addEventListener('pointerup', () => sound.start());

// ----------------------------------------------------------------- touch

// The on-screen keys show on a touch screen, and for anyone who touches.
const fingerKeys = { press, release };
function showTouch(on) {
  document.body.classList.toggle('touch', on);
  pad.hidden = !on;
  $('keys').hidden = on;
}
showTouch(matchMedia('(pointer: coarse)').matches);
addEventListener(
  'pointerdown',
  (event) => {
    if (event.pointerType === 'touch' && pad.hidden) showTouch(true);
  },
  { capture: true },
);
for (const button of pad.querySelectorAll('button')) {
  holdWhileTouched(button, pc98Key(button.dataset.key), fingerKeys);
}
// The picture itself is SPACE for a finger or a pen; a mouse click on it
// only gives it the keyboard.
holdWhileTouched(stage, pc98Key('Space'), fingerKeys, (event) => event.pointerType !== 'mouse');
// A long press opens no menu over the picture or the keys.
$('play').addEventListener('contextmenu', (event) => event.preventDefault());

// -------------------------------------------------------------- gamepads

let padKeys = null; // once the machine has given its table
let padsPolled = false;
function pollPads() {
  const pads = [...(navigator.getGamepads?.() ?? [])];
  for (const change of padKeys?.read(pads) ?? []) {
    if (change.held) {
      sound.start();
      press(change.source, change.key);
    } else {
      release(change.source);
    }
  }
  padsPolled = pads.some((one) => one && one.connected !== false);
  if (padsPolled) requestAnimationFrame(pollPads);
}
addEventListener('gamepadconnected', () => {
  if (!padsPolled) {
    padsPolled = true;
    requestAnimationFrame(pollPads);
  }
});

// -------------------------------------------------------------- controls

// The choices a player makes on the page, for the next visit; a browser
// that keeps nothing (private windows, storage switched off) starts afresh.
const kept = {
  get(name) {
    try {
      return localStorage.getItem(`porutanga.${name}`);
    } catch {
      return null;
    }
  },
  set(name, value) {
    try {
      localStorage.setItem(`porutanga.${name}`, value);
    } catch {
      // not kept: the page works on without
    }
  },
};

function showSound() {
  if (sound.muted) soundButton.textContent = 'Sound: muted';
  else if (!sound.context) soundButton.textContent = 'Sound: starts with a key';
  else soundButton.textContent = 'Sound: on';
  soundButton.setAttribute('aria-pressed', String(sound.muted));
}

function backToScreen() {
  canvas.focus({ preventScroll: true });
}

// The gesture that starts the sound is not also a click that mutes it.
let soundBeforeGesture = false;
const beforeGesture = () => {
  soundBeforeGesture = sound.context !== null;
};
addEventListener('pointerdown', beforeGesture, { capture: true });
addEventListener('keydown', beforeGesture, { capture: true });
soundButton.addEventListener('click', () => {
  if (soundBeforeGesture) {
    sound.setMuted(!sound.muted);
    kept.set('muted', sound.muted ? '1' : '0');
  }
  sound.start();
  showSound();
  backToScreen();
});
scaleChoice.addEventListener('change', () => {
  kept.set('scale', scaleChoice.value);
  layout();
  backToScreen();
});
aspectBox.addEventListener('change', backToScreen);
stopButton.addEventListener('click', () => {
  if (page.state === 'running') bridge.send(kStop);
  backToScreen();
});
canvas.addEventListener('pointerdown', backToScreen);
new ResizeObserver(layout).observe(stage);

// Full screen: the whole page (the keys too), for as long as the browser's
// own way back (Esc held, F11, a swipe) is not used.
function showFullScreen() {
  fullScreenButton.textContent = document.fullscreenElement ? 'Leave full screen' : 'Full screen';
}
fullScreenButton.hidden = !document.fullscreenEnabled;
fullScreenButton.addEventListener('click', async () => {
  try {
    if (document.fullscreenElement) {
      await document.exitFullscreen();
    } else {
      await document.documentElement.requestFullscreen({ navigationUI: 'hide' });
      // ESC is the game's: where the browser can, it reaches the game and
      // holding it leaves full screen instead.
      await navigator.keyboard?.lock?.(['Escape'])?.catch(() => {});
    }
  } catch (error) {
    setStatus(`Full screen is not available here: ${error.message ?? error}`);
  }
  backToScreen();
});
document.addEventListener('fullscreenchange', () => {
  if (!document.fullscreenElement) navigator.keyboard?.unlock?.();
  showFullScreen();
});

// ------------------------------------------------------------------ runs

let module = null;
let lastReplay = null;
let next = null; // what to run once the current run has ended

function setStatus(text) {
  statusLine.textContent = text;
}

// What a player makes of the end; the status itself is in page.end.
function endMessage(end, replay) {
  switch (end.how) {
    case 'exit':
      if (end.status === 0) {
        return replay ? 'The replay is over: the game said goodbye.' : 'Goodbye! The game is over.';
      }
      if (end.status === 1) return 'The game could not start: the machine has too little memory for it.';
      return `The game ended with status ${end.status}.`;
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
  showDisguise(false);
  document.body.classList.add('playing');
  lastReplay = replay;
  bridge.queue = [];
  held.clear();
  endPanel.hidden = true;
  dumpList.replaceChildren();
  stopButton.disabled = false;
  setStatus(
    replay ? `Replaying ${replay.name}: the keys come from the script, yours are not used.` : '',
  );

  const args = splitWords(params.get('args') ?? '').join('\n');
  const speed = replay ? Number(params.get('speed') ?? '1') : 1;
  const folder = `/replays/${page.runs}`;
  // The script goes to the machine as a file: it may be far larger than
  // anything an argument could carry.
  const script = replay ? `/scripts/${page.runs}.scn` : '';
  if (replay) {
    module.FS.mkdirTree('/scripts');
    module.FS.writeFile(script, replay.bytes);
  }
  try {
    await module.ccall(
      'porutanga_run',
      'number',
      ['string', 'string', 'string', 'number', 'string'],
      [args, script, replay ? replay.name : '', Number.isFinite(speed) ? speed : 1, folder],
      { async: true },
    );
  } finally {
    if (replay) module.FS.unlink(script);
  }
  if (replay) listDumps(folder);
  showEnd(replay);
  if (next) {
    const start = next;
    next = null;
    start();
  }
}

function showEnd(replay) {
  // The end panel is the page's own: a run that ends behind the prompt
  // (a replay) shows the page again.
  showDisguise(false);
  const end = page.end ?? { how: 'fault', status: 3, message: 'no report from the machine' };
  stopButton.disabled = true;
  endText.textContent = endMessage(end, replay);
  if (end.message && !['refused', 'fault', 'timeout'].includes(end.how)) {
    endText.textContent += ` ${end.message}`;
  }
  replayAgainButton.hidden = !replay;
  endPanel.hidden = false;
  setStatus('');
  page.state = 'ended';
  document.body.classList.remove('playing');
}

// A replay that cannot start: the page says why, as for a script the
// machine refuses, and offers the game instead.
// (No machine ran: there is no exit status.)
function refuse(message) {
  page.end = { how: 'refused', status: null, message, screen: '' };
  stopButton.disabled = true;
  showEnd(null);
}

const megabytes = (bytes) => `${Math.floor(bytes / (1024 * 1024))} MB`;
const tooLarge = () =>
  `the script is too large to replay here: the page takes up to ${megabytes(page.replayLimit)}`;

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
  replayChooser.value = '';
  backToScreen();
  // Too large a file is not even read: the game goes on.
  if (file.size > page.replayLimit) {
    setStatus(`${file.name}: ${tooLarge()}.`);
    return;
  }
  startSoon({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) });
});

class Refusal extends Error {}

// A script from ?replay=: from this page's own site only (another site's
// file would play on this page as if it were this site's), and no larger
// than the machine takes, found out before all of it has come.
async function replayFromUrl(path) {
  // An address that does not parse, or whose name does not decode (a cut
  // %-escape), is refused like any other, and the game goes on.
  let url;
  let name;
  try {
    url = new URL(path, location.href);
    name = decodeURIComponent(url.pathname.split('/').pop() || url.pathname);
  } catch {
    throw new Refusal(`${path}: refused: not the address of a file`);
  }
  if (url.origin !== location.origin) {
    throw new Refusal(
      `${path}: refused: a replay comes only from this page's own site (${location.origin}), ` +
        `not from ${url.origin}`,
    );
  }
  let response;
  try {
    // "same-origin" also refuses a redirect to another site.
    response = await fetch(url, { mode: 'same-origin' });
  } catch (error) {
    throw new Refusal(`${path}: cannot fetch the script: ${error.message ?? error}`);
  }
  if (!response.ok) throw new Refusal(`${path}: ${response.status} ${response.statusText}`);
  const announced = Number(response.headers.get('Content-Length') ?? '0');
  if (announced > page.replayLimit) throw new Refusal(`${name}: ${tooLarge()}`);
  const parts = [];
  let length = 0;
  const reader = response.body.getReader();
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    length += value.length;
    if (length > page.replayLimit) {
      reader.cancel();
      throw new Refusal(`${name}: ${tooLarge()}`);
    }
    parts.push(value);
  }
  const bytes = new Uint8Array(length);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return { name, bytes };
}

async function main() {
  const scale = params.get('scale') ?? kept.get('scale');
  if (scale && [...scaleChoice.options].some((option) => option.value === scale)) {
    scaleChoice.value = scale;
  }
  if (params.get('aspect') === '1:1') aspectBox.checked = false;
  if ((params.get('mute') ?? kept.get('muted')) === '1') sound.setMuted(true);
  showSound();
  layout();
  setStatus('Loading…');
  try {
    module = await createPorutanga({ page: bridge });
    page.replayLimit = module._porutanga_replay_limit();
    padKeys = new PadKeys(JSON.parse(module.UTF8ToString(module._porutanga_pad_table())));
    const path = params.get('replay');
    let replay = null;
    try {
      replay = path ? await replayFromUrl(path) : null;
    } catch (error) {
      if (!(error instanceof Refusal)) throw error;
      refuse(error.message);
      return;
    }
    backToScreen();
    await run(replay);
  } catch (error) {
    page.state = 'failed';
    setStatus(`The page could not start the machine: ${error.message ?? error}`);
  }
}

// Kept for offline play (tools/web/offline.js.in): a second visit works
// without the network. Only where the browser allows workers (https, or
// this computer's own address).
if ('serviceWorker' in navigator && window.isSecureContext) {
  navigator.serviceWorker.register('offline.js').catch(() => {
    // Without the worker the page works as before, online only.
  });
}

// The sound button's text follows the first gesture too.
addEventListener('keydown', showSound);
addEventListener('pointerdown', showSound);
addEventListener('pointerup', showSound);

main();
