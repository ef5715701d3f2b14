#include "support/xm_fixtures.h"

#include "xm_writer.h"

#include <filesystem>
#include <fstream>

#include <stdlib.h>

std::vector<std::uint8_t> tone_song(int restart_position) {
  using namespace xm_writer;
  module song;
  song.name = "tone";
  song.channels = 2;
  song.speed = 3;
  song.tempo = 125;
  song.orders = {0, 1};
  song.restart_position = restart_position;

  pattern silent(16, 2);
  silent.at(0, 0).volume = volume(0); // silences what order 1 left sounding
  pattern tone(16, 2);
  tone.at(0, 0) = {note("A-4"), 1, volume(48), 0, 0};
  song.patterns = {silent, tone};

  sample square;
  square.name = "square";
  for (int i = 0; i < 64; ++i)
    square.data.push_back(std::int16_t(i < 32 ? 20000 : -20000));
  square.loop = sample::forward_loop;
  square.loop_length = 64;
  square.relative_note = 12;
  instrument ins;
  ins.name = "square";
  ins.samples.push_back(square);
  song.instruments = {ins};
  return write(song);
}

std::vector<std::uint8_t> protracker_module() {
  std::vector<std::uint8_t> bytes(1084 + 1024, 0);
  const char title[] = "not an xm";
  for (std::size_t i = 0; i + 1 < sizeof title; ++i)
    bytes[i] = std::uint8_t(title[i]);
  // Sample 1: 32 words of square wave, full volume, looped whole.
  std::size_t sample_header = 20;
  bytes[sample_header + 22] = 0;
  bytes[sample_header + 23] = 16; // length in words
  bytes[sample_header + 25] = 64; // volume
  bytes[sample_header + 29] = 16; // loop length in words
  bytes[950] = 1;                 // song length
  bytes[951] = 127;
  bytes[952] = 0; // order 0 plays pattern 0
  bytes[1080] = 'M';
  bytes[1081] = '.';
  bytes[1082] = 'K';
  bytes[1083] = '.';
  // Row 0, channel 1: sample 1 at period 428 (C-2).
  bytes[1084] = 0x01;
  bytes[1085] = 0xAC;
  bytes[1086] = 0x10;
  for (int i = 0; i < 32; ++i)
    bytes.push_back(std::uint8_t(i < 16 ? 100 : 156));
  return bytes;
}

namespace {

void put16(std::vector<std::uint8_t> &bytes, std::size_t at, unsigned value) {
  bytes[at] = std::uint8_t(value);
  bytes[at + 1] = std::uint8_t(value >> 8);
}

void put32(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint32_t value) {
  put16(bytes, at, value & 0xFFFF);
  put16(bytes, at + 2, value >> 16);
}

void put_text(std::vector<std::uint8_t> &bytes, std::size_t at, const char *text) {
  for (std::size_t i = 0; text[i]; ++i)
    bytes[at + i] = std::uint8_t(text[i]);
}

// 32 samples of square wave, 8 bits, around `middle` (0x80 unsigned, 0 signed).
void put_square(std::vector<std::uint8_t> &bytes, std::size_t at, std::uint8_t middle) {
  for (std::size_t i = 0; i < 32; ++i)
    bytes[at + i] = std::uint8_t(i < 16 ? middle + 0x40 : middle - 0x40);
}

} // namespace

std::vector<std::uint8_t> scream_tracker_module() {
  // Header (96), orders, one instrument and one pattern pointer in 16-byte paragraphs; the
  // instrument at 112, the pattern at 192, the sample data at 272.
  std::vector<std::uint8_t> bytes(304, 0);
  put_text(bytes, 0, "not an xm");
  bytes[28] = 0x1A;
  bytes[29] = 16;           // module
  put16(bytes, 32, 2);      // orders
  put16(bytes, 34, 1);      // instruments
  put16(bytes, 36, 1);      // patterns
  put16(bytes, 40, 0x1320); // Scream Tracker 3.20
  put16(bytes, 42, 2);      // unsigned samples
  put_text(bytes, 44, "SCRM");
  bytes[48] = 64;   // global volume
  bytes[49] = 6;    // speed
  bytes[50] = 125;  // tempo
  bytes[51] = 0xB0; // stereo
  for (std::size_t channel = 0; channel < 32; ++channel)
    bytes[64 + channel] = channel < 4 ? std::uint8_t(channel) : 0xFF;
  bytes[96] = 0; // order 0 plays pattern 0
  bytes[97] = 0xFF;
  put16(bytes, 98, 112 / 16);
  put16(bytes, 100, 192 / 16);
  bytes[112] = 1; // a sample
  put16(bytes, 112 + 14, 272 / 16);
  put32(bytes, 112 + 16, 32); // length
  put32(bytes, 112 + 24, 32); // loop end
  bytes[112 + 28] = 64;       // volume
  bytes[112 + 31] = 1;        // looped
  put32(bytes, 112 + 32, 8363);
  put_text(bytes, 112 + 76, "SCRS");
  // Row 0, channel 0: C-4 with instrument 1; 63 empty rows.
  const std::uint8_t row_0[] = {0x20, 0x40, 1, 0};
  put16(bytes, 192, 2 + sizeof row_0 + 63);
  for (std::size_t i = 0; i < sizeof row_0; ++i)
    bytes[194 + i] = row_0[i];
  put_square(bytes, 272, 0x80);
  return bytes;
}

std::vector<std::uint8_t> impulse_tracker_module() {
  // Header (192), orders and offsets; the sample header at 202, the pattern at 282, the sample
  // data at 358.
  std::vector<std::uint8_t> bytes(390, 0);
  put_text(bytes, 0, "IMPMnot an xm");
  put16(bytes, 32, 2);      // orders
  put16(bytes, 36, 1);      // samples, played without instruments
  put16(bytes, 38, 1);      // patterns
  put16(bytes, 40, 0x0214); // made with
  put16(bytes, 42, 0x0200); // compatible with
  put16(bytes, 44, 1);      // stereo
  bytes[48] = 128;          // global volume
  bytes[49] = 48;           // mixing volume
  bytes[50] = 6;            // speed
  bytes[51] = 125;          // tempo
  bytes[52] = 128;          // separation
  for (std::size_t channel = 0; channel < 64; ++channel) {
    bytes[64 + channel] = 32; // centre
    bytes[128 + channel] = 64;
  }
  bytes[192] = 0;
  bytes[193] = 0xFF;
  put32(bytes, 194, 202);
  put32(bytes, 198, 282);
  put_text(bytes, 202, "IMPS");
  bytes[202 + 17] = 64;   // global volume
  bytes[202 + 18] = 0x11; // sample present, looped
  bytes[202 + 19] = 64;   // volume
  bytes[202 + 46] = 1;    // signed
  put32(bytes, 202 + 48, 32);
  put32(bytes, 202 + 56, 32);
  put32(bytes, 202 + 60, 8363);
  put32(bytes, 202 + 72, 358);
  // Row 0, channel 1: C-5 with sample 1; 63 empty rows.
  const std::uint8_t row_0[] = {0x81, 0x03, 60, 1, 0};
  put16(bytes, 282, sizeof row_0 + 63);
  put16(bytes, 284, 64);
  for (std::size_t i = 0; i < sizeof row_0; ++i)
    bytes[290 + i] = row_0[i];
  put_square(bytes, 358, 0);
  return bytes;
}

std::string as_string(const std::vector<std::uint8_t> &bytes) {
  return std::string(bytes.begin(), bytes.end());
}
