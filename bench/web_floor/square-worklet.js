// A square wave on the audio thread, 1 kHz at half volume: the floor's
// sound (bench/web_floor/floor.js).
class Square extends AudioWorkletProcessor {
  constructor() {
    super();
    this.phase = 0;
  }

  process(inputs, outputs) {
    const channel = outputs[0][0];
    if (!channel) return true;
    const half = sampleRate / 2000;
    for (let i = 0; i < channel.length; ++i) {
      channel[i] = this.phase < half ? 0.25 : -0.25;
      this.phase = (this.phase + 1) % (2 * half);
    }
    return true;
  }
}

registerProcessor('square', Square);
