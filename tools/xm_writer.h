// Writes FastTracker 2 Extended Modules (XM, version 1.04) from a plain description: patterns of
// cells, instruments with one or more 16-bit samples and envelopes. Used by the music composer
// and by tests that need small modules of a known shape.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace xm_writer {

// Note numbers as the file stores them: 1 is C-0, 49 is C-4, 97 releases the note.
const std::uint8_t key_off = 97;

// A note by name: "C-4", "C#4", "A-2"... Octaves 0..7.
std::uint8_t note(const char *name);

struct cell {
  std::uint8_t note = 0;       // 0: none
  std::uint8_t instrument = 0; // 1-based, 0: none
  std::uint8_t volume = 0;     // volume column: 0x10..0x50 sets volume 0..64, 0: none
  std::uint8_t effect = 0;
  std::uint8_t parameter = 0;
};

// The volume column's "set volume" for 0..64.
std::uint8_t volume(int level);

struct pattern {
  int rows = 64;
  int channels = 0;
  std::vector<cell> cells; // row by row

  pattern(int row_count, int channel_count);
  cell &at(int row, int channel);
  const cell &at(int row, int channel) const;
};

struct envelope_point {
  std::uint16_t tick = 0;
  std::uint16_t value = 0; // 0..64
};

struct envelope {
  std::vector<envelope_point> points; // up to 12; empty: no envelope
  int sustain = -1;                   // point index, -1: none
  int loop_start = -1;                // point indices, -1: no loop
  int loop_end = -1;
};

struct sample {
  std::string name;
  std::vector<std::int16_t> data;
  bool eight_bit = false; // stored as its top 8 bits: half the size, for noise
  enum loop_kind { no_loop, forward_loop, ping_pong_loop } loop = no_loop;
  std::uint32_t loop_start = 0; // in samples
  std::uint32_t loop_length = 0;
  std::uint8_t volume = 64;
  std::int8_t finetune = 0; // 1/128 semitone
  std::uint8_t panning = 128;
  std::int8_t relative_note = 0; // semitones above C-4 = 8363 Hz
};

struct instrument {
  std::string name;
  std::vector<sample> samples; // every key plays the first sample
  envelope volume_envelope;
  envelope panning_envelope;
  std::uint16_t fadeout = 0; // per tick after key off, of 65536
  std::uint8_t vibrato_type = 0, vibrato_sweep = 0, vibrato_depth = 0, vibrato_rate = 0;
};

struct module {
  std::string name;
  std::string tracker = "Brevantic composer";
  int channels = 4;
  int restart_position = 0; // order index the song goes on at after its last order
  int speed = 6;            // ticks per row
  int tempo = 125;          // beats per minute
  bool linear_frequencies = true;
  std::vector<std::uint8_t> orders;
  std::vector<pattern> patterns;
  std::vector<instrument> instruments;
};

// The file's bytes.
std::vector<std::uint8_t> write(const module &song);

} // namespace xm_writer
