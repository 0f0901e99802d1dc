// The least a page playing the game must do (bench/web_floor.mjs measures
// it beside the game's page): a 640 x 400 canvas updated at the times and in
// the rectangles the game presents (the window's schedule, presents.txt,
// mapped from the window's size onto the machine's 640 x 400), shown at the page's fill
// scale and 4:3 shape (web/fit.js), sleeping on timeouts in between; a
// square wave through an AudioWorklet at the page's latency, which renders
// it on the audio thread with no message from this one; and listening for
// gamepads, as the page does. The canvas is the page's kind (web/page.js),
// put into area by area.
//
// Other ways of doing the same, to measure them against it (FLOORS= in
// bench/web_floor.mjs):
//   desync=1      the canvas made with desynchronized: true, which goes to
//                 the display without the page's next frame (headless; a
//                 headed Chromium on X showed it black)
//   whole=1       one putImageData a picture, of all its areas' bounds
//   full=1        the canvas as large as it is shown, each area put into a
//                 640 x 400 one and drawn from there enlarged
//   draw=worker   the canvas handed to a worker (transferControlToOffscreen),
//                 the areas posted to it
//   draw=webgl    texSubImage2D of each area into a texture drawn whole
//   latency=S     the audio context's latencyHint in seconds (the page's
//                 is 'interactive')
//   pads=0        no gamepads
//   sound=0, picture=0  leave one half out, to tell what each costs
import { fitPicture } from '../../fit.js';

const params = new URLSearchParams(location.search);
const draw = params.get('draw') ?? '2d';
const desync = params.get('desync') === '1';
const full = params.get('full') === '1';
const canvas = document.getElementById('screen');
// room=W,H: the room the page leaves its picture (bench/web_floor.mjs
// measures it), in CSS pixels; the whole window by default.
const room = params.get('room')?.split(',').map(Number);
// Chromium polls the gamepads for a page that listens for them.
if (params.get('pads') !== '0') addEventListener('gamepadconnected', () => {});
const state = { presents: 0, sounding: false, latency: null };
window.floor = state;

function layout() {
  const ratio = window.devicePixelRatio || 1;
  const fit = fitPicture({
    mode: 'fit',
    roomWidth: room ? room[0] : innerWidth,
    roomHeight: room ? room[1] : innerHeight,
    width: 640,
    height: 480,
    ratio,
  });
  canvas.style.width = `${fit.cssWidth}px`;
  canvas.style.height = `${fit.cssHeight}px`;
  if (full) {
    canvas.width = Math.round(fit.cssWidth * ratio);
    canvas.height = Math.round(fit.cssHeight * ratio);
  }
}
addEventListener('resize', layout);
layout();

// Two pictures to alternate between, so that every rectangle changes.
const pictures = [0x30, 0xc0].map((level) => {
  const data = new Uint8ClampedArray(640 * 400 * 4);
  for (let i = 0; i < data.length; i += 4) {
    data[i] = level;
    data[i + 1] = (i >> 2) & 0xff;
    data[i + 2] = 0xff - level;
    data[i + 3] = 0xff;
  }
  return data;
});

// put(n, areas): shows picture n in the areas (x, y, w, h each).
function painter() {
  if (draw === 'worker') {
    const worker = new Worker(new URL('draw-worker.js', import.meta.url), { type: 'module' });
    const offscreen = canvas.transferControlToOffscreen();
    worker.postMessage({ canvas: offscreen, pictures }, [offscreen]);
    return (n, areas) => worker.postMessage({ n, areas });
  }
  if (draw === 'webgl') {
    const gl = canvas.getContext('webgl2', { alpha: false, antialias: false });
    const program = gl.createProgram();
    const shader = (type, text) => {
      const s = gl.createShader(type);
      gl.shaderSource(s, text);
      gl.compileShader(s);
      gl.attachShader(program, s);
    };
    shader(
      gl.VERTEX_SHADER,
      'attribute vec2 p; varying vec2 t;' +
        'void main() { t = vec2(p.x + 1.0, 1.0 - p.y) / 2.0; gl_Position = vec4(p, 0, 1); }',
    );
    shader(
      gl.FRAGMENT_SHADER,
      'precision mediump float; uniform sampler2D s; varying vec2 t;' +
        'void main() { gl_FragColor = texture2D(s, t); }',
    );
    gl.linkProgram(program);
    gl.useProgram(program);
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    const corners = new Float32Array([-1, -1, 1, -1, -1, 1, 1, 1]);
    gl.bufferData(gl.ARRAY_BUFFER, corners, gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 2, gl.FLOAT, false, 0, 0);
    gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
    const rgba = [gl.RGBA, gl.UNSIGNED_BYTE];
    gl.texImage2D(gl.TEXTURE_2D, 0, gl.RGBA, 640, 400, 0, ...rgba, pictures[0]);
    // Rows 640 dots apart in the picture: an area goes in one call.
    gl.pixelStorei(gl.UNPACK_ROW_LENGTH, 640);
    return (n, areas) => {
      for (let i = 0; i + 3 < areas.length; i += 4) {
        const [x, y, w, h] = areas.slice(i, i + 4);
        const first = (y * 640 + x) * 4;
        const rows = pictures[n].subarray(first, first + ((h - 1) * 640 + w) * 4);
        gl.texSubImage2D(gl.TEXTURE_2D, 0, x, y, w, h, ...rgba, rows);
      }
      gl.drawArrays(gl.TRIANGLE_STRIP, 0, 4);
    };
  }
  const context = canvas.getContext('2d', { alpha: false, desynchronized: desync });
  const images = pictures.map((data) => new ImageData(data, 640, 400));
  if (full) {
    const source = document.createElement('canvas');
    source.width = 640;
    source.height = 400;
    const put = source.getContext('2d', { alpha: false });
    return (n, areas) => {
      const sx = canvas.width / 640;
      const sy = canvas.height / 400;
      for (let i = 0; i + 3 < areas.length; i += 4) {
        put.putImageData(images[n], 0, 0, areas[i], areas[i + 1], areas[i + 2], areas[i + 3]);
      }
      for (let i = 0; i + 3 < areas.length; i += 4) {
        const [x, y, w, h] = areas.slice(i, i + 4);
        context.drawImage(source, x, y, w, h, x * sx, y * sy, w * sx, h * sy);
      }
    };
  }
  if (params.get('whole') === '1') {
    return (n, areas) => {
      let left = 640, top = 400, right = 0, bottom = 0;
      for (let i = 0; i + 3 < areas.length; i += 4) {
        left = Math.min(left, areas[i]);
        top = Math.min(top, areas[i + 1]);
        right = Math.max(right, areas[i] + areas[i + 2]);
        bottom = Math.max(bottom, areas[i + 1] + areas[i + 3]);
      }
      if (right > left) context.putImageData(images[n], 0, 0, left, top, right - left, bottom - top);
    };
  }
  return (n, areas) => {
    for (let i = 0; i + 3 < areas.length; i += 4) {
      context.putImageData(images[n], 0, 0, areas[i], areas[i + 1], areas[i + 2], areas[i + 3]);
    }
  };
}

async function startSound() {
  const hint = params.get('latency');
  const audio = new AudioContext({
    sampleRate: 48000,
    latencyHint: hint ? Number(hint) : 'interactive',
  });
  await audio.audioWorklet.addModule(new URL('square-worklet.js', import.meta.url));
  const node = new AudioWorkletNode(audio, 'square', {
    numberOfInputs: 0,
    numberOfOutputs: 1,
    outputChannelCount: [1],
  });
  node.connect(audio.destination);
  await audio.resume();
  state.latency = { base: audio.baseLatency, output: audio.outputLatency };
  state.sounding = audio.state === 'running';
}

async function play() {
  const put = painter();
  const text = await (await fetch('presents.txt')).text();
  const schedule = text
    .trim()
    .split('\n')
    .map((line) => line.split(' ').map(Number));
  const length = schedule[schedule.length - 1][0] + 100;
  // The rectangles are the window's (the first present is all of it): each
  // is drawn where it lies on the machine's 640 x 400 picture.
  const [, , , windowWidth, windowHeight] = schedule[0];
  const column = (x) => Math.round((x * 640) / windowWidth);
  const row = (y) => Math.round((y * 400) / windowHeight);
  for (;;) {
    const start = performance.now();
    for (const [at, ...rects] of schedule) {
      const wait = start + at - performance.now();
      if (wait > 0) await new Promise((done) => setTimeout(done, wait));
      const areas = [];
      for (let i = 0; i + 3 < rects.length; i += 4) {
        const left = column(rects[i]);
        const top = row(rects[i + 1]);
        const right = Math.max(left + 1, column(rects[i] + rects[i + 2]));
        const bottom = Math.max(top + 1, row(rects[i + 1] + rects[i + 3]));
        areas.push(left, top, right - left, bottom - top);
      }
      put(state.presents & 1, areas);
      ++state.presents;
    }
    const rest = start + length - performance.now();
    if (rest > 0) await new Promise((done) => setTimeout(done, rest));
  }
}

if (params.get('sound') !== '0') startSound();
else state.sounding = true;
if (params.get('picture') !== '0') play();
else state.presents = Infinity;
