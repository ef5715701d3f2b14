// The sound output's AudioWorklet: plays the interleaved stereo blocks the page posts, in order,
// and reports back what it has played, how often it ran dry, and the loudest sample.
class BrevanticOutput extends AudioWorkletProcessor {
  constructor() {
    super();
    this.blocks = [];
    this.offset = 0; // frames of blocks[0] already played
    this.received = 0;
    this.played = 0;
    this.underruns = 0;
    this.peak = 0;
    this.quanta = 0;
    this.port.onmessage = (message) => {
      this.blocks.push(message.data);
      this.received += message.data.length / 2;
    };
  }

  process(inputs, outputs) {
    const left = outputs[0][0], right = outputs[0][1];
    let frame = 0;
    while (frame < left.length && this.blocks.length) {
      const block = this.blocks[0];
      const count = Math.min(left.length - frame, block.length / 2 - this.offset);
      for (let i = 0; i < count; ++i) {
        const l = block[(this.offset + i) * 2], r = block[(this.offset + i) * 2 + 1];
        left[frame + i] = l;
        right[frame + i] = r;
        this.peak = Math.max(this.peak, Math.abs(l), Math.abs(r));
      }
      frame += count;
      this.offset += count;
      if (this.offset * 2 >= block.length) {
        this.blocks.shift();
        this.offset = 0;
      }
    }
    // Running dry once sound has begun is an underrun; silence before the first block is not.
    if (frame < left.length && this.received > 0) ++this.underruns;
    left.fill(0, frame);
    right.fill(0, frame);
    this.played += frame;
    if (++this.quanta % 8 === 0) {
      this.port.postMessage({ played: this.played, received: this.received,
                              underruns: this.underruns, peak: this.peak });
      this.peak = 0;
    }
    return true;
  }
}

registerProcessor('brevantic-output', BrevanticOutput);
