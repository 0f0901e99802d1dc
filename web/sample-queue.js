// The beeper's samples between the machine, which renders them as machine
// time passes, and the sound device, which takes them at its own pace.
//
// Playback starts only once a lead has built up, so that the next chunk
// arrives before it is due; it runs dry to silence and then builds the lead
// up again. Ahead of the device by much more than the lead (the machine ran
// on after a stall), the oldest samples are dropped, so that the sound
// never lags the picture by more than a moment.

export const kRate = 48000; // samples a second, as the machine's synthesizer renders them
export const kLeadSamples = 1920; // 40 ms: more than a chunk from the page (sound.js)
export const kMostSamples = 4800; // 100 ms

export class SampleQueue {
  constructor(lead = kLeadSamples, most = kMostSamples) {
    this.lead = lead;
    this.most = most;
    this.chunks = [];
    this.offset = 0; // into chunks[0]
    this.queued = 0;
    this.priming = true;
  }

  push(chunk) {
    if (chunk.length === 0) return;
    this.chunks.push(chunk);
    this.queued += chunk.length;
    if (this.queued > this.most) this.drop(this.queued - this.lead);
  }

  drop(count) {
    while (count > 0 && this.chunks.length > 0) {
      const left = this.chunks[0].length - this.offset;
      if (left <= count) {
        this.chunks.shift();
        this.offset = 0;
        this.queued -= left;
        count -= left;
      } else {
        this.offset += count;
        this.queued -= count;
        count = 0;
      }
    }
  }

  flush() {
    this.chunks = [];
    this.offset = 0;
    this.queued = 0;
    this.priming = true;
  }

  // Fills `out` (a Float32Array) with the next samples, silence where there
  // are none.
  pull(out) {
    if (this.priming) {
      if (this.queued < this.lead) {
        out.fill(0);
        return;
      }
      this.priming = false;
    }
    let i = 0;
    while (i < out.length && this.chunks.length > 0) {
      const chunk = this.chunks[0];
      const n = Math.min(out.length - i, chunk.length - this.offset);
      out.set(chunk.subarray(this.offset, this.offset + n), i);
      i += n;
      this.offset += n;
      this.queued -= n;
      if (this.offset === chunk.length) {
        this.chunks.shift();
        this.offset = 0;
      }
    }
    if (i < out.length) {
      out.fill(0, i);
      this.priming = true;
    }
  }
}
