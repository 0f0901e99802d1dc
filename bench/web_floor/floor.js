// The least a page playing the game must do (bench/web_floor.mjs measures
// it beside the game's page): a 640 x 400 canvas updated at the times and in
// the rectangles the game presents (the window's schedule, presents.txt,
// its 480 rows mapped onto the machine's 400), shown at the page's fill
// scale and 4:3 shape (web/fit.js), sleeping on timeouts in between; and a
// square wave through an AudioWorklet at the page's latency, which renders
// it on the audio thread with no message from this one.
import { fitPicture } from '../../fit.js';

const canvas = document.getElementById('screen');
const context = canvas.getContext('2d');
const state = { presents: 0, sounding: false };
window.floor = state;

function layout() {
  const ratio = window.devicePixelRatio || 1;
  const fit = fitPicture({
    mode: 'fit',
    roomWidth: innerWidth,
    roomHeight: innerHeight,
    width: 640,
    height: 480,
    ratio,
  });
  canvas.style.width = `${fit.cssWidth}px`;
  canvas.style.height = `${fit.cssHeight}px`;
}
addEventListener('resize', layout);
layout();

// Two pictures to alternate between, so that every rectangle changes.
const pictures = [0x30, 0xc0].map((level) => {
  const image = context.createImageData(640, 400);
  for (let i = 0; i < image.data.length; i += 4) {
    image.data[i] = level;
    image.data[i + 1] = (i >> 2) & 0xff;
    image.data[i + 2] = 0xff - level;
    image.data[i + 3] = 0xff;
  }
  return image;
});

async function startSound() {
  const audio = new AudioContext({ sampleRate: 48000, latencyHint: 'interactive' });
  await audio.audioWorklet.addModule(new URL('square-worklet.js', import.meta.url));
  const node = new AudioWorkletNode(audio, 'square', {
    numberOfInputs: 0,
    numberOfOutputs: 1,
    outputChannelCount: [1],
  });
  node.connect(audio.destination);
  await audio.resume();
  state.sounding = audio.state === 'running';
}

const toRow = (y) => Math.round((y * 400) / 480);

async function play() {
  const text = await (await fetch('presents.txt')).text();
  const schedule = text
    .trim()
    .split('\n')
    .map((line) => line.split(' ').map(Number));
  const length = schedule[schedule.length - 1][0] + 100;
  for (let round = 0; ; ++round) {
    const start = performance.now();
    for (const [at, ...rects] of schedule) {
      const wait = start + at - performance.now();
      if (wait > 0) await new Promise((done) => setTimeout(done, wait));
      const picture = pictures[state.presents & 1];
      for (let i = 0; i + 3 < rects.length; i += 4) {
        const top = toRow(rects[i + 1]);
        const bottom = Math.max(top + 1, toRow(rects[i + 1] + rects[i + 3]));
        context.putImageData(picture, 0, 0, rects[i], top, rects[i + 2], bottom - top);
      }
      ++state.presents;
    }
    const rest = start + length - performance.now();
    if (rest > 0) await new Promise((done) => setTimeout(done, rest));
  }
}

// ?sound=0 or ?picture=0 leave one half out, to tell what each costs.
const params = new URLSearchParams(location.search);
if (params.get('sound') !== '0') startSound();
else state.sounding = true;
if (params.get('picture') !== '0') play();
else state.presents = Infinity;
