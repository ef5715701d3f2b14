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

std::string as_string(const std::vector<std::uint8_t> &bytes) {
  return std::string(bytes.begin(), bytes.end());
}
