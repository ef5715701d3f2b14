// Small XM modules of a known shape, written with the composer's XM writer, and the files the
// player must refuse.
#pragma once

#include <libopenmpt/libopenmpt.h>

#include <cstdint>
#include <string>
#include <vector>

// Two orders of 16 rows at speed 3 and 125 beats per minute (0.96 s each), restarting at order 1
// by default: order 0 is silent, order 1 holds one square-wave A-4 on channel 1 from its first
// row. Played from the start it is silent for 0.96 s, then sounds without a break, also across
// the loop; with restart position 0 every loop begins with 0.96 s of silence again.
std::vector<std::uint8_t> tone_song(int restart_position = 1);
const int tone_song_order_frames = 42336; // 0.96 s at 44100 Hz

// A four-channel ProTracker module ("M.K."): a real module, but not an Extended Module.
std::vector<std::uint8_t> protracker_module();
// A Scream Tracker 3 module ("SCRM") and an Impulse Tracker module ("IMPM"), each one pattern
// that plays a looped square wave: modules libopenmpt plays, of formats the player refuses.
std::vector<std::uint8_t> scream_tracker_module();
std::vector<std::uint8_t> impulse_tracker_module();

std::string as_string(const std::vector<std::uint8_t> &bytes);

// Whether libopenmpt itself decodes these bytes as a module: the player must load exactly those
// that begin as an Extended Module and fit its bound.
inline bool libopenmpt_accepts(const std::string &bytes) {
  openmpt_module *module = openmpt_module_create_from_memory2(
      bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
      nullptr, nullptr, nullptr, nullptr);
  openmpt_module_destroy(module);
  return module != nullptr;
}
