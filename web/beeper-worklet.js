// The beeper on the audio thread: plays what the page sends it (Float32Array
// chunks at the context's rate) through a SampleQueue; "flush" silences it.
import { SampleQueue } from './sample-queue.js';

class BeeperProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.queue = new SampleQueue();
    this.port.onmessage = (event) => {
      if (event.data === 'flush') this.queue.flush();
      else this.queue.push(event.data);
    };
  }

  process(inputs, outputs) {
    const channel = outputs[0][0];
    if (channel) this.queue.pull(channel);
    return true;
  }
}

registerProcessor('beeper', BeeperProcessor);
