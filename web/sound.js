// The beeper through Web Audio. The machine's own synthesizer (in the
// WebAssembly) renders the samples; this only carries them to the sound
// device: an AudioWorklet where the page may have one (http://localhost,
// https), a ScriptProcessor on the page's thread elsewhere.
//
// Browsers let a page make sound only after a gesture, so start() is
// called from the first key or click.
import { SampleQueue, kRate } from './sample-queue.js';

const kScriptProcessorFrames = 1024;
const kChunk = 960; // 20 ms at kRate
// A running context's audio thread wakes at every device buffer even with
// nothing to play: after this much silence (and while muted) it is
// suspended, and resumed for the next sound, which the lead
// (web/sample-queue.js) gives the time to come back (a few ms). The window
// rests its sound device after the same (host/audio/sdl_beeper.cpp).
const kRestAfter = kRate / 2;

export class Sound {
  constructor() {
    this.context = null;
    this.post = null; // sends one Float32Array chunk to the device
    this.flush = null;
    this.muted = false;
    this.phase = 0; // of the resampler, when the device's rate is not kRate
    this.last = 0;
    this.pending = []; // samples not sent yet
    this.pendingLength = 0;
    this.quiet = 0; // silent samples in a row, up to kRestAfter
    this.resting = false; // suspended by this (silence or mute), not by the browser
    this.waking = false; // resumed by this, not running yet
    this.rests = 0; // times it was suspended for silence
  }

  // From a gesture: makes (or wakes) the audio context.
  start() {
    const Context = globalThis.AudioContext || globalThis.webkitAudioContext;
    if (!Context) return;
    if (this.context) {
      if (this.context.state === 'suspended' && !this.resting) this.context.resume();
      return;
    }
    try {
      this.context = new Context({ sampleRate: kRate, latencyHint: 'interactive' });
    } catch {
      this.context = new Context({ latencyHint: 'interactive' });
    }
    this.connect();
  }

  async connect() {
    const context = this.context;
    try {
      await context.audioWorklet.addModule(new URL('beeper-worklet.js', import.meta.url));
      const node = new AudioWorkletNode(context, 'beeper', {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [1],
      });
      node.connect(context.destination);
      this.post = (chunk) => node.port.postMessage(chunk, [chunk.buffer]);
      this.flush = () => node.port.postMessage('flush');
    } catch {
      // No worklet (a page served over plain http from elsewhere than
      // localhost): the same queue, pulled on the page's thread.
      const queue = new SampleQueue();
      const node = context.createScriptProcessor(kScriptProcessorFrames, 0, 1);
      node.onaudioprocess = (event) => queue.pull(event.outputBuffer.getChannelData(0));
      node.connect(context.destination);
      this.post = (chunk) => queue.push(chunk);
      this.flush = () => queue.flush();
    }
    if (this.muted) this.rest();
    else if (context.state === 'suspended') context.resume();
  }

  // Whether samples sent now would be heard (while it rests for silence,
  // the next sound wakes it).
  get wanted() {
    if (this.post === null || this.muted) return false;
    return this.resting || this.waking || this.context.state === 'running';
  }

  setMuted(muted) {
    this.muted = muted;
    this.pending = [];
    this.pendingLength = 0;
    if (!this.context) return;
    if (muted) this.rest();
    else this.wake();
  }

  // Suspends the context with nothing left to play.
  rest() {
    if (this.resting || this.post === null) return;
    this.resting = true;
    this.pending = [];
    this.pendingLength = 0;
    this.flush();
    this.context.suspend();
  }

  wake() {
    if (!this.resting) return;
    this.resting = false;
    this.quiet = 0;
    this.waking = true;
    const done = () => {
      this.waking = false;
    };
    this.context.resume().then(done, done);
  }

  // Plays 16-bit samples at kRate (an Int16Array view; copied at once).
  // They go to the device in chunks of at least kChunk: the machine hands
  // them over a few milliseconds' worth at a time, and every message to the
  // audio thread costs the page's thread its share. False when they do not
  // go (silence while it rests).
  play(samples) {
    if (!this.wanted) return false;
    if (silent(samples)) {
      this.quiet = Math.min(kRestAfter, this.quiet + samples.length);
      if (this.resting) return false;
      if (this.quiet >= kRestAfter) {
        ++this.rests;
        this.rest();
        return false;
      }
    } else {
      this.quiet = 0;
      this.wake();
    }
    const rate = this.context.sampleRate;
    const chunk = rate === kRate ? toFloat(samples) : this.resample(samples, rate);
    this.pending.push(chunk);
    this.pendingLength += chunk.length;
    if (this.pendingLength < kChunk) return true;
    const joined = new Float32Array(this.pendingLength);
    let at = 0;
    for (const part of this.pending) {
      joined.set(part, at);
      at += part.length;
    }
    this.pending = [];
    this.pendingLength = 0;
    this.post(joined);
    return true;
  }

  // Linear interpolation, the phase carried from chunk to chunk.
  resample(samples, rate) {
    const step = kRate / rate;
    const out = [];
    let phase = this.phase;
    let previous = this.last;
    for (;;) {
      const i = Math.floor(phase);
      if (i >= samples.length) break;
      const before = i === 0 ? previous : samples[i - 1] / 32768;
      const after = samples[i] / 32768;
      const t = phase - i;
      out.push(before + (after - before) * t);
      phase += step;
    }
    this.phase = phase - samples.length;
    this.last = samples.length > 0 ? samples[samples.length - 1] / 32768 : previous;
    return Float32Array.from(out);
  }
}

function silent(samples) {
  for (let i = 0; i < samples.length; ++i) if (samples[i] !== 0) return false;
  return true;
}

function toFloat(samples) {
  const out = new Float32Array(samples.length);
  for (let i = 0; i < samples.length; ++i) out[i] = samples[i] / 32768;
  return out;
}
