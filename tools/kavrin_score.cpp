/*
 * Composes a complete tracker module from code and tables, with no recorded audio. The first half
 * synthesises waveforms as doubles, scales them to 16-bit samples and wraps them in instruments.
 * The second half turns each entry of the sections table into one 64-row pattern, with separate
 * writers for drums, bass, harmony and lead that fill separate channels. compose() joins both
 * halves and adds the playing order. Three numberings must stay in step: the instrument numbers
 * used by the writers with the order in instruments(), the order list with the positions in
 * sections, and the channel indices with the channel count.
 */
#include "kavrin_score.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kavrin {
namespace {

using xm_writer::cell;
using xm_writer::envelope;
using xm_writer::instrument;
using xm_writer::pattern;
using xm_writer::sample;

// ---------------------------------------------------------------------------------------------
// Arithmetic that gives the same bits on every machine: only +, -, *, / and floor, so the
// module's bytes do not depend on the C library's sin and exp.

const double pi = 3.14159265358979323846;

// Folds the angle into [-π/2, π/2] and sums the Taylor series there. With the angle that small,
// ten terms after the first are enough: at π/2 the first one left out is about 1e-18, below what a
// double near 1 can hold.
double sine(double x) {
  double turns = x / (2 * pi);
  x = (turns - std::floor(turns)) * 2 * pi; // [0, 2π)
  if (x > pi)
    x -= 2 * pi; // (-π, π]
  // Uses sin(π - x) = sin(x), and its mirror for negative angles, to bring the outer quarters
  // inward without changing the result.
  if (x > pi / 2)
    x = pi - x;
  else if (x < -pi / 2)
    x = -pi - x;
  double square = x * x, term = x, sum = x;
  for (int n = 1; n <= 10; ++n) {
    // Each term comes from the one before, so no factorial or power is computed: n = 1 turns x
    // into -x³/6, n = 2 turns that into x⁵/120.
    term *= -square / double((2 * n) * (2 * n + 1));
    sum += term;
  }
  return sum;
}

double cosine(double x) { return sine(x + pi / 2); }

// Halves x until it lies within ±0.5, sums the series there, then squares the result once per
// halving, since e^x = (e^(x/2))². For x = -3 the steps are -1.5, -0.75, -0.375, so the sum is
// squared three times.
double exponential(double x) {
  int halvings = 0;
  while (x > 0.5 || x < -0.5) {
    x /= 2;
    ++halvings;
  }
  double term = 1, sum = 1;
  for (int n = 1; n <= 16; ++n) {
    term *= x / n;
    sum += term;
  }
  while (halvings-- > 0)
    sum *= sum;
  return sum;
}

// A soft limiter for the drums: linear near zero, never beyond ±1.
double saturate(double x) { return x / (1 + (x < 0 ? -x : x)) * 1.5; }

// A xorshift generator: the same seed gives the same noise on every run and machine, which keeps
// the drum samples reproducible.
class noise_source {
public:
  // The seed must not be zero, because shifts and exclusive-ors keep a zero state at zero and
  // next() would return -1 forever.
  explicit noise_source(std::uint32_t seed) : state_(seed) {}
  double next() { // -1..1
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return double(state_) / 2147483648.0 - 1.0;
  }

private:
  std::uint32_t state_;
};

// Scales the wave so its largest absolute value lands on peak: 0.95 gives about 31129 of 32767.
// The generators may therefore use any amplitude, and relative loudness is set later by the volume
// column.
std::vector<std::int16_t> to_pcm(const std::vector<double> &wave, double peak = 0.95) {
  double largest = 0;
  for (double v : wave)
    largest = std::max(largest, v < 0 ? -v : v);
  // A silent or empty wave gets scale 0, which avoids dividing by zero.
  double scale = largest > 0 ? peak * 32767 / largest : 0;
  std::vector<std::int16_t> pcm(wave.size());
  for (std::size_t i = 0; i < wave.size(); ++i)
    pcm[i] = std::int16_t(std::lround(wave[i] * scale));
  return pcm;
}

// ---------------------------------------------------------------------------------------------
// Samples. Pitched ones are band-limited single cycles (or a loop of whole cycles); a cycle of N
// samples sounds C-4 when played at 261.63·N Hz, which the relative note and finetune give.

struct tuning {
  std::int8_t relative_note;
  // In 1/128 of a semitone.
  std::int8_t finetune;
};
// A sample without transposition plays C-4 at 8363 Hz. A 64-sample cycle needs 261.63·64 = 16744
// Hz, one octave up (16726 Hz) plus about 1.9 cents, hence 12 semitones and finetune 2. Each
// doubling of the cycle adds another 12. Other lengths throw, so a new cycle length needs its own
// case.
tuning tuning_for_cycle(int samples_per_cycle) {
  switch (samples_per_cycle) {
  case 64:
    return {12, 2};
  case 128:
    return {24, 2};
  case 256:
    return {36, 2};
  }
  throw std::invalid_argument("no tuning for that cycle length");
}

// Drums are synthesised at the rate C-4 plays them with relative note 24: 8363·4 Hz.
const double drum_rate = 8363.0 * 4;
// 24 semitones are two octaves, a factor of 4, and so must change together with drum_rate.
const std::int8_t drum_relative_note = 24;

// The loop spans all the data, so the data must hold whole cycles, or the jump from the last
// sample to the first would click.
sample looped(const char *name, std::vector<std::int16_t> data, tuning tune) {
  sample s;
  s.name = name;
  s.loop = sample::forward_loop;
  s.loop_start = 0;
  s.loop_length = std::uint32_t(data.size());
  s.data = std::move(data);
  s.relative_note = tune.relative_note;
  s.finetune = tune.finetune;
  return s;
}

// Sets no loop, so the sample plays through once. The eight_bit argument only sets the flag; the
// data keep their 16-bit values here.
sample one_shot(const char *name, std::vector<std::int16_t> data, bool eight_bit = false) {
  sample s;
  s.name = name;
  s.data = std::move(data);
  s.eight_bit = eight_bit;
  s.relative_note = drum_relative_note;
  return s;
}

// A saw with its upper harmonics rolled off, as a synth's low-pass would.
std::vector<double> saw_cycle(int length, double brightness) {
  std::vector<double> wave(std::size_t(length), 0.0);
  // Harmonics stop below half the cycle length, the highest frequency the samples can represent,
  // so none folds back as a false tone. A 256-sample cycle gets harmonics 1 to 127.
  for (int k = 1; k < length / 2; ++k) {
    // A saw's 1/k series times a roll-off that reaches one half at k = brightness: with 28, the
    // 28th harmonic has half its usual strength.
    double amplitude = 1.0 / k / (1 + (k / brightness) * (k / brightness));
    for (int n = 0; n < length; ++n)
      wave[std::size_t(n)] += amplitude * sine(2 * pi * k * n / length);
  }
  return wave;
}

// Sums the Fourier series of a pulse that is high for the fraction duty of the cycle. The constant
// term is left out, so the wave centres on zero. With duty 0.125 every eighth harmonic vanishes,
// which gives the thin, hollow tone.
std::vector<double> pulse_cycle(int length, double duty, double brightness) {
  std::vector<double> wave(std::size_t(length), 0.0);
  for (int k = 1; k < length / 2; ++k) {
    double amplitude = sine(pi * k * duty) / k / (1 + (k / brightness) * (k / brightness));
    // Subtracting duty / 2 moves the pulse from being centred on sample 0 to starting there.
    for (int n = 0; n < length; ++n)
      wave[std::size_t(n)] += amplitude * cosine(2 * pi * k * (double(n) / length - duty / 2));
  }
  return wave;
}

// Three saws 1% apart, each a whole number of cycles in one loop: a chorus that loops cleanly.
std::vector<double> pad_loop() {
  // The loop is 64·101 = 6464 samples, so the middle voice with 101 cycles has exactly 64 samples
  // per cycle. That is why the pad can use the tuning for a 64-sample cycle.
  const int base_cycle = 64, base_cycles = 101;
  const int length = base_cycle * base_cycles;
  std::vector<double> wave(std::size_t(length), 0.0);
  const int voices[3] = {100, 101, 102};
  for (int v = 0; v < 3; ++v) {
    int cycles = voices[v];
    // Each voice stops below half the sample rate: 101 cycles allow 31 harmonics, 100 allow 32.
    for (int k = 1; k * cycles * 2 < length; ++k) {
      double amplitude = 1.0 / k / (1 + (k / 6.0) * (k / 6.0));
      // Starts the voices a third of a cycle apart. Multiplying by k below shifts all harmonics by
      // the same time, so each voice keeps its saw shape.
      double phase = 2 * pi * v / 3;
      for (int n = 0; n < length; ++n)
        wave[std::size_t(n)] +=
            amplitude * sine(2 * pi * double(k) * cycles * n / length + phase * k);
    }
  }
  return wave;
}

// A sine whose pitch drops from 176 Hz towards 46 Hz, with a very short burst of noise as the
// beater's click.
std::vector<double> kick_wave() {
  const int length = int(drum_rate * 0.32);
  std::vector<double> wave(static_cast<std::size_t>(length));
  noise_source noise(0x4B1C4u);
  double phase = 0;
  for (int i = 0; i < length; ++i) {
    double t = i / drum_rate;
    double frequency = 46 + 130 * exponential(-t / 0.03);
    // The phase is accumulated because the frequency changes with every sample; multiplying the
    // current frequency by t would give the wrong pitch during the drop.
    phase += 2 * pi * frequency / drum_rate;
    double body = sine(phase) * exponential(-t / 0.14);
    double click = noise.next() * exponential(-t / 0.002) * 0.35;
    // Ramps up over 0.8 ms, about 27 samples, so the wave starts at zero.
    double fade_in = std::min(1.0, t / 0.0008);
    wave[std::size_t(i)] = saturate(1.4 * (body + click)) * fade_in;
  }
  return wave;
}

// Two short tones at 185 and 330 Hz stand for the drum's body. The filtered noise decays more
// slowly, over 0.085 s against 0.045 and 0.03, so the rattle outlasts them.
std::vector<double> snare_wave() {
  const int length = int(drum_rate * 0.24);
  std::vector<double> wave(static_cast<std::size_t>(length));
  noise_source noise(0x5A4E7u);
  double previous = 0, low = 0;
  for (int i = 0; i < length; ++i) {
    double t = i / drum_rate;
    double tone = 0.55 * sine(2 * pi * 185 * t) * exponential(-t / 0.045) +
                  0.3 * sine(2 * pi * 330 * t) * exponential(-t / 0.03);
    double white = noise.next();
    double bright = white - previous; // tilt the noise upwards
    previous = white;
    low += (bright - low) * 0.55; // and take the harshest top off
    double rattle = low * exponential(-t / 0.085);
    wave[std::size_t(i)] = saturate(tone + 0.9 * rattle);
  }
  return wave;
}

// Shared by the hats and the crash, which differ in length, decay and seed. decay is the time in
// seconds to fall to 37%, so seconds should be several times larger: the closed hat's 0.07 against
// 0.018 ends at about 2%.
std::vector<double> metal_noise(double seconds, double decay, std::uint32_t seed) {
  const int length = int(drum_rate * seconds);
  std::vector<double> wave(static_cast<std::size_t>(length));
  noise_source noise(seed);
  double previous = 0, previous_high = 0;
  for (int i = 0; i < length; ++i) {
    double t = i / drum_rate;
    double white = noise.next();
    double high = white - previous;
    // Differencing the noise twice weakens the lows much more than the highs, leaving a metallic
    // hiss.
    double higher = high - previous_high;
    previous = white;
    previous_high = high;
    double attack = std::min(1.0, t / 0.001);
    wave[std::size_t(i)] = higher * exponential(-t / decay) * attack;
  }
  return wave;
}

// sustain is an index into points, not a tick: 2 in a list of three holds at the last point until
// key-off, and -1 names no point.
envelope make_envelope(std::initializer_list<xm_writer::envelope_point> points, int sustain) {
  envelope e;
  e.points = points;
  e.sustain = sustain;
  return e;
}

instrument drum(const char *name, sample s, std::uint8_t panning) {
  instrument ins;
  ins.name = name;
  s.panning = panning;
  ins.samples.push_back(std::move(s));
  return ins;
}

// ---------------------------------------------------------------------------------------------
// The score.

enum channel_index {
  // These values are pattern columns. The three pad channels must stay adjacent, because
  // write_harmony adds the voice number to pad_channel_1, and channel_count must stay last, where
  // it equals 12.
  kick_channel,
  snare_channel,
  hat_channel,
  crash_channel,
  bass_channel,
  chip_channel,
  pad_channel_1,
  pad_channel_2,
  pad_channel_3,
  lead_channel,
  echo_channel,
  broken_chord_channel,
  channel_count
};

const int rows_per_bar = 16;
const int bars_per_pattern = 4;
const int rows_per_pattern = rows_per_bar * bars_per_pattern;

struct chord {
  const char *name;
  const char *bass;   // root, octave 2..3
  // Tones shared by neighbouring chords sit in the same slot where possible, since write_harmony
  // compares slot by slot. From Am to F only the third voice moves, E-4 to F-4.
  const char *pad[3]; // voiced close around middle C
  const char *chip;   // root for the tracker arpeggio
  // Two semitone offsets above the chip note, one per hex digit: 0x37 is a minor triad, 0x47 a
  // major one.
  std::uint8_t arpeggio;
  const char *broken[4]; // tones for the sixteenth-note broken chord
};

const chord chords[] = {
    {"Am", "A-2", {"A-3", "C-4", "E-4"}, "A-4", 0x37, {"A-4", "C-5", "E-5", "A-5"}},
    {"F", "F-2", {"A-3", "C-4", "F-4"}, "F-4", 0x47, {"F-4", "A-4", "C-5", "F-5"}},
    {"C", "C-3", {"G-3", "C-4", "E-4"}, "C-5", 0x47, {"G-4", "C-5", "E-5", "G-5"}},
    {"G", "G-2", {"G-3", "B-3", "D-4"}, "G-4", 0x47, {"G-4", "B-4", "D-5", "G-5"}},
    {"Dm", "D-3", {"A-3", "D-4", "F-4"}, "D-5", 0x37, {"A-4", "D-5", "F-5", "A-5"}},
    {"Em", "E-2", {"G-3", "B-3", "E-4"}, "E-4", 0x37, {"G-4", "B-4", "E-5", "G-5"}},
    {"E", "E-2", {"G#3", "B-3", "E-4"}, "E-4", 0x47, {"G#4", "B-4", "E-5", "G#5"}},
};

// Returns a reference into the static table, so callers may keep its address. An unknown name
// throws, which stops a misspelt section from composing silently.
const chord &find_chord(const char *name) {
  for (const chord &c : chords)
    if (std::strcmp(c.name, name) == 0)
      return c;
  throw std::invalid_argument(std::string("no chord ") + name);
}

enum drum_style { no_drums, intro_hats, full_beat, full_beat_with_fill, breakdown_hats, build_up };
enum bass_style { no_bass, long_bass, driving_bass };

struct section {
  const char *chords[bars_per_pattern];
  // A null bar leaves the lead and its echo without new notes.
  const char *lead[bars_per_pattern]; // 16 tokens a bar: a note, "..." to hold, "^^^" to release
  int lead_volume;
  drum_style drums;
  bass_style bass;
  bool chip_arpeggio;
  bool broken_chords;
  bool crash;
};

const section sections[] = {
    // 0: intro. Pad and the chip arpeggio alone; the hats come in on the last bar.
    {{"Am", "F", "C", "G"},
     {nullptr, nullptr, nullptr, nullptr},
     0,
     intro_hats,
     no_bass,
     true,
     false,
     false},
    // 1: the groove.
    {{"Am", "F", "C", "G"},
     {nullptr, nullptr, nullptr, nullptr},
     0,
     full_beat,
     driving_bass,
     true,
     false,
     true},
    // 2: theme A.
    {{"Am", "F", "C", "G"},
     {"A-4 ... ... ... C-5 ... E-5 ... ... ... A-5 ... ... ... G-5 ...",
      "F-5 ... ... ... ... ... E-5 ... C-5 ... ... ... A-4 ... ... ...",
      "G-4 ... ... ... C-5 ... E-5 ... ... ... G-5 ... ... ... E-5 ...",
      "D-5 ... ... ... ... ... B-4 ... G-4 ... ... ... B-4 ... D-5 ..."},
     44,
     full_beat,
     driving_bass,
     true,
     false,
     true},
    // 3: theme A, answered, turning to the dominant.
    {{"Am", "F", "G", "E"},
     {"A-4 ... ... ... C-5 ... E-5 ... ... ... A-5 ... ... ... G-5 ...",
      "F-5 ... ... ... A-5 ... ... ... G-5 ... F-5 ... E-5 ... C-5 ...",
      "D-5 ... ... ... ... ... E-5 ... D-5 ... B-4 ... G-4 ... ... ...",
      "G#4 ... ... ... B-4 ... ... ... E-5 ... ... ... ... ... ^^^ ..."},
     44,
     full_beat_with_fill,
     driving_bass,
     true,
     false,
     false},
    // 4: theme B, higher and broader.
    {{"F", "G", "Em", "Am"},
     {"C-6 ... ... ... ... ... ... ... A-5 ... ... ... F-5 ... ... ...",
      "D-6 ... ... ... ... ... ... ... B-5 ... ... ... G-5 ... ... ...",
      "E-6 ... ... ... ... ... D-6 ... B-5 ... ... ... G-5 ... ... ...",
      "A-5 ... ... ... ... ... ... ... ... ... ... ... E-5 ... C-6 ..."},
     40,
     full_beat,
     driving_bass,
     false,
     true,
     true},
    // 5: theme B, climbing to the dominant.
    {{"Dm", "Em", "F", "E"},
     {"D-6 ... ... ... C-6 ... A-5 ... ... ... F-5 ... A-5 ... ... ...",
      "E-6 ... ... ... D-6 ... B-5 ... ... ... G-5 ... B-5 ... ... ...",
      "C-6 ... ... ... A-5 ... C-6 ... F-6 ... ... ... E-6 ... C-6 ...",
      "B-5 ... ... ... ... ... ... ... G#5 ... ... ... E-5 ... ^^^ ..."},
     40,
     full_beat_with_fill,
     driving_bass,
     true,
     true,
     false},
    // 6: breakdown. No beat, long bass notes, a calm line.
    {{"Am", "F", "C", "G"},
     {"E-5 ... ... ... ... ... ... ... ... ... ... ... C-5 ... D-5 ...",
      "C-5 ... ... ... ... ... ... ... A-4 ... ... ... ... ... ... ...",
      "G-4 ... ... ... ... ... ... ... C-5 ... ... ... E-5 ... ... ...",
      "D-5 ... ... ... ... ... ... ... ... ... ... ... ^^^ ... ... ..."},
     36,
     breakdown_hats,
     long_bass,
     true,
     false,
     true},
    // 7: the build back up, with a snare roll.
    {{"F", "G", "Em", "E"},
     {"A-5 ... ... ... ... ... ... ... C-6 ... ... ... ... ... ... ...",
      "B-5 ... ... ... ... ... ... ... D-6 ... ... ... ... ... ... ...",
      "G-5 ... ... ... B-5 ... ... ... E-6 ... ... ... ... ... ... ...",
      "G#5 ... ... ... B-5 ... ... ... E-6 ... ... ... ^^^ ... ... ..."},
     40,
     build_up,
     driving_bass,
     false,
     true,
     false},
};

// Entries are positions in sections, because compose() writes one pattern per section in that
// order. Inserting or moving a section means renumbering this list.
const std::uint8_t order_list[] = {0, 1, 2, 3, 4, 5, 2, 3, 6, 7, 4, 5};
// The song loops back to order 1, so the intro at order 0 is heard only once.
const int restart_order = 1;

// Levels on the volume column (0..64).
const int kick_level = 64, snare_level = 58, closed_hat_level = 24, open_hat_level = 30;
const int crash_level = 36, bass_level = 50, chip_level = 26, pad_level = 24;
const int broken_chord_level = 20, echo_share_percent = 40;

// Fills only note, instrument and volume. The effect fields stay as they are, so effects can be
// written to the same cell separately.
void put(pattern &p, int row, int channel, const char *note_name, std::uint8_t ins, int level) {
  cell &c = p.at(row, channel);
  c.note = xm_writer::note(note_name);
  c.instrument = ins;
  c.volume = xm_writer::volume(level);
}

// Takes a note number instead of a name, for callers that transpose by arithmetic.
void put_note(pattern &p, int row, int channel, std::uint8_t note, std::uint8_t ins, int level) {
  cell &c = p.at(row, channel);
  c.note = note;
  c.instrument = ins;
  c.volume = xm_writer::volume(level);
}

// C-4 together with drum_relative_note plays the sample at the rate it was synthesised for, so a
// drum keeps its intended pitch.
void drum_hit(pattern &p, int row, int channel, std::uint8_t ins, int level) {
  put(p, row, channel, "C-4", ins, level);
}

// Writes one bar: kick on every beat, snare on steps 4 and 12, and hats on the steps between the
// beats. The hats share a channel, so the closed hat on step 3 cuts off the open hat from step 2.
void write_beat_bar(pattern &p, int bar, bool fill) {
  int first = bar * rows_per_bar;
  for (int step = 0; step < rows_per_bar; step += 4)
    drum_hit(p, first + step, kick_channel, kick, kick_level);
  drum_hit(p, first + 4, snare_channel, snare, snare_level);
  drum_hit(p, first + 12, snare_channel, snare, snare_level);
  // Steps 1, 5, 9 and 13 play at 20, the others at 24, so the hats lean towards the next beat.
  for (int step = 1; step < rows_per_bar; step += 2)
    drum_hit(p, first + step, hat_channel, closed_hat, closed_hat_level - (step % 4 == 1 ? 4 : 0));
  for (int step = 2; step < rows_per_bar; step += 4)
    drum_hit(p, first + step, hat_channel, open_hat, open_hat_level);
  // The extra hits rise 29, 38, 48, 58 in integer arithmetic and lead into the next pattern.
  if (fill) {
    drum_hit(p, first + 10, snare_channel, snare, snare_level / 2);
    drum_hit(p, first + 13, snare_channel, snare, snare_level * 2 / 3);
    drum_hit(p, first + 14, snare_channel, snare, snare_level * 5 / 6);
    drum_hit(p, first + 15, snare_channel, snare, snare_level);
  }
}

void write_drums(pattern &p, drum_style style) {
  switch (style) {
  case no_drums:
    break;
  case intro_hats: {
    // Only the last of the four bars, rows 48 to 63, is written. The hats swell from 6 to 21.
    int first = 3 * rows_per_bar;
    for (int step = 0; step < rows_per_bar; ++step)
      drum_hit(p, first + step, hat_channel, closed_hat, 6 + step);
    drum_hit(p, first + 12, snare_channel, snare, snare_level / 2);
    drum_hit(p, first + 14, snare_channel, snare, snare_level * 3 / 4);
    drum_hit(p, first + 15, snare_channel, snare, snare_level);
    break;
  }
  case full_beat:
  case full_beat_with_fill:
    // The fill falls only on the last bar, and only in the style that asks for it.
    for (int bar = 0; bar < bars_per_pattern; ++bar)
      write_beat_bar(p, bar, style == full_beat_with_fill && bar == bars_per_pattern - 1);
    break;
  case breakdown_hats:
    for (int row = 2; row < rows_per_pattern; row += 4)
      drum_hit(p, row, hat_channel, closed_hat, closed_hat_level - 6);
    break;
  case build_up:
    for (int row = 0; row < rows_per_pattern; row += 4)
      drum_hit(p, row, kick_channel, kick, kick_level);
    for (int row = 2; row < rows_per_pattern; row += 4)
      drum_hit(p, row, hat_channel, open_hat, open_hat_level);
    // The snare doubles its pace each bar: quarters, eighths, sixteenths, rising.
    for (int bar = 0; bar < bars_per_pattern; ++bar) {
      int spacing = bar == 0 ? 8 : bar == 1 ? 4 : bar == 2 ? 2 : 1;
      // The first bar's offset puts its two hits on rows 4 and 12, the usual snare beats.
      int offset = bar == 0 ? 4 : 0;
      for (int step = offset; step < rows_per_bar; step += spacing) {
        int row = bar * rows_per_bar + step;
        // The level climbs with the row across the whole pattern, from 20 at row 4 to 57 at row
        // 63.
        drum_hit(p, row, snare_channel, snare, 18 + row * (snare_level - 18) / rows_per_pattern);
      }
    }
    break;
  }
}

// With no_bass nothing is written, though the chord names are still looked up and checked. The
// driving style adds 12 semitones on every second eighth and plays it 8 levels softer.
void write_bass(pattern &p, const section &s) {
  for (int bar = 0; bar < bars_per_pattern; ++bar) {
    const chord &c = find_chord(s.chords[bar]);
    std::uint8_t root = xm_writer::note(c.bass);
    int first = bar * rows_per_bar;
    if (s.bass == long_bass) {
      put_note(p, first, bass_channel, root, bass, bass_level);
    } else if (s.bass == driving_bass) {
      // Eighths jumping between the root and its octave, the last one leading on.
      for (int step = 0; step < rows_per_bar; step += 2)
        put_note(p, first + step, bass_channel, std::uint8_t(root + (step % 4 == 2 ? 12 : 0)), bass,
                 bass_level - (step % 4 == 2 ? 8 : 0));
    }
  }
}

// Writes the pads and, where the section asks for them, the chip arpeggio and the broken chords.
// These two use the same instrument on separate channels, so both can play at once, as in section
// 5.
void write_harmony(pattern &p, const section &s) {
  // Indices into chord::broken, one for each step of the bar, so they must stay within 0 to 3.
  static const int broken_steps[rows_per_bar] = {0, 1, 2, 3, 2, 1, 2, 3, 0, 1, 2, 3, 2, 3, 2, 1};
  static const std::uint8_t pad_panning[3] = {0x50, 0x80, 0xB0};
  // Null at the start, so each pattern strikes all three pad voices on row 0 and doesn't rely on
  // which pattern played before it.
  const chord *previous = nullptr;
  for (int bar = 0; bar < bars_per_pattern; ++bar) {
    const chord &c = find_chord(s.chords[bar]);
    int first = bar * rows_per_bar;
    for (int voice = 0; voice < 3; ++voice) {
      // A held pad note carries over into the next chord when that chord keeps it.
      if (previous && std::strcmp(previous->pad[voice], c.pad[voice]) == 0)
        continue;
      // Striking a held note again would restart the pad's slow fade-in from silence and leave a
      // dip.
      put(p, first, pad_channel_1 + voice, c.pad[voice], pad, pad_level);
    }
    previous = &c;
    if (s.chip_arpeggio) {
      for (int step = 0; step < rows_per_bar; ++step) {
        if (step % 4 == 0)
          put(p, first + step, chip_channel, c.chip, chip, chip_level);
        // The note is struck once per beat, but the arpeggio acts only on rows that carry it, so
        // it is written on all sixteen.
        cell &effect = p.at(first + step, chip_channel);
        effect.effect = 0x0; // arpeggio
        effect.parameter = c.arpeggio;
      }
    }
    if (s.broken_chords) {
      for (int step = 0; step < rows_per_bar; ++step)
        put(p, first + step, broken_chord_channel, c.broken[broken_steps[step]], chip,
            broken_chord_level - (step % 2 ? 4 : 0));
    }
  }
  for (int voice = 0; voice < 3; ++voice) {
    cell &row0 = p.at(0, pad_channel_1 + voice);
    row0.effect = 0x8; // set panning
    row0.parameter = pad_panning[voice];
  }
}

// Each step takes four characters, three for the token and one space, so step 5 starts at
// character 20 and a full bar has 63. The echo repeats the line three rows later on its own
// channel at 40% of the level: 44 gives 17.
void write_lead(pattern &p, const section &s) {
  const int echo_delay = 3;
  const int echo_level = s.lead_volume * echo_share_percent / 100;
  for (int bar = 0; bar < bars_per_pattern; ++bar) {
    const char *line = s.lead[bar];
    if (!line)
      continue;
    for (int step = 0; step < rows_per_bar; ++step) {
      const char *token = line + step * 4;
      // Checked before the token is read, so a bar that is too short throws instead of reading
      // past its end.
      if (std::strlen(line) < std::size_t(step * 4 + 3))
        throw std::invalid_argument("a lead bar has 16 steps");
      std::string name(token, 3);
      // The cell stays empty, which lets the previous note ring on.
      if (name == "...")
        continue;
      int row = bar * rows_per_bar + step;
      int echo_row = row + echo_delay;
      if (name == "^^^") {
        p.at(row, lead_channel).note = xm_writer::key_off;
        // An echo that would land past the last row is dropped: a note on row 62 would echo on row
        // 65 of a 64-row pattern.
        if (echo_row < rows_per_pattern)
          p.at(echo_row, echo_channel).note = xm_writer::key_off;
        continue;
      }
      put(p, row, lead_channel, name.c_str(), lead, s.lead_volume);
      if (echo_row < rows_per_pattern)
        put(p, echo_row, echo_channel, name.c_str(), lead_echo, echo_level);
    }
  }
}

// The writers touch different channels, so their order doesn't affect the result.
pattern write_section(const section &s) {
  pattern p(rows_per_pattern, channel_count);
  write_drums(p, s.drums);
  if (s.crash)
    drum_hit(p, 0, crash_channel, crash, crash_level);
  write_bass(p, s);
  write_harmony(p, s);
  write_lead(p, s);
  return p;
}

} // namespace

// The position in this list gives an instrument its number, which the pattern writers refer to.
// New instruments belong at the end, or the numbers must be changed with them.
std::vector<instrument> instruments() {
  std::vector<instrument> all;
  all.push_back(drum("Kick", one_shot("kick", to_pcm(kick_wave())), 128));
  all.push_back(drum("Snare", one_shot("snare", to_pcm(snare_wave())), 120));
  all.push_back(drum("Closed hat",
                     one_shot("closed hat", to_pcm(metal_noise(0.07, 0.018, 0xC1u)), true), 152));
  all.push_back(
      drum("Open hat", one_shot("open hat", to_pcm(metal_noise(0.36, 0.11, 0x0Fu)), true), 152));
  all.push_back(drum("Crash", one_shot("crash", to_pcm(metal_noise(1.1, 0.38, 0xC4u)), true), 96));

  instrument bass_instrument;
  bass_instrument.name = "Saw bass";
  bass_instrument.samples.push_back(
      looped("saw", to_pcm(saw_cycle(256, 28)), tuning_for_cycle(256)));
  // Points are {tick, level}, with a tick of 20 ms at tempo 125. The driving bass strikes every 12
  // ticks, so its level falls only to about 46 before the next note; long notes settle at 40.
  bass_instrument.volume_envelope = make_envelope({{0, 64}, {3, 54}, {18, 40}}, 2);
  // Applies after key-off; a larger value fades faster, so the bass releases quickest and the pad,
  // at 400, slowest.
  bass_instrument.fadeout = 2048;
  all.push_back(bass_instrument);

  instrument chip_instrument;
  chip_instrument.name = "Chip pulse";
  chip_instrument.samples.push_back(
      looped("pulse 12.5%", to_pcm(pulse_cycle(64, 0.125, 14)), tuning_for_cycle(64)));
  chip_instrument.samples.back().panning = 0x58;
  // No sustain point, so the note decays even while held. The arpeggio strikes it again every 24
  // ticks, at a level of about 28.
  chip_instrument.volume_envelope = make_envelope({{0, 64}, {4, 46}, {20, 30}, {64, 14}}, -1);
  chip_instrument.fadeout = 1024;
  all.push_back(chip_instrument);

  instrument pad_instrument;
  pad_instrument.name = "Soft pad";
  pad_instrument.samples.push_back(looped("chorus saw", to_pcm(pad_loop()), tuning_for_cycle(64)));
  // Rises from silence over 36 ticks, or six rows, then holds.
  pad_instrument.volume_envelope = make_envelope({{0, 0}, {36, 64}}, 1);
  pad_instrument.fadeout = 400;
  all.push_back(pad_instrument);

  instrument lead_instrument;
  lead_instrument.name = "Pulse lead";
  lead_instrument.samples.push_back(
      looped("pulse 25%", to_pcm(pulse_cycle(128, 0.25, 20)), tuning_for_cycle(128)));
  lead_instrument.samples.back().panning = 0x70;
  lead_instrument.volume_envelope = make_envelope({{0, 64}, {8, 52}, {40, 44}}, 2);
  lead_instrument.fadeout = 1600;
  lead_instrument.vibrato_type = 0; // sine
  // The vibrato builds up gradually, so short notes stay steady and long ones start to waver.
  lead_instrument.vibrato_sweep = 48;
  lead_instrument.vibrato_depth = 5;
  lead_instrument.vibrato_rate = 14;
  all.push_back(lead_instrument);

  // Copied once the lead is complete, so later changes to its sound above carry over to the echo.
  // Only the name and panning differ: the lead sits left of centre, the echo to the right.
  instrument echo_instrument = lead_instrument;
  echo_instrument.name = "Pulse lead echo";
  echo_instrument.samples.back().panning = 0xB8;
  all.push_back(echo_instrument);
  return all;
}

xm_writer::module compose() {
  xm_writer::module song;
  song.name = "Kavrin";
  song.channels = channel_count;
  song.restart_position = restart_order;
  // Six ticks of 2.5 / 125 s make a row of 0.12 s, so four rows are one beat at 125 beats per
  // minute and a pattern lasts 7.68 s.
  song.speed = 6;
  song.tempo = 125;
  song.orders.assign(std::begin(order_list), std::end(order_list));
  for (const section &s : sections)
    song.patterns.push_back(write_section(s));
  song.instruments = instruments();
  return song;
}

} // namespace kavrin
