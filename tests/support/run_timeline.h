// Where the phases of a whole run fall in the sequence of flips, and the show's timing on the
// test host's clock, worked out by hand for a few displays rather than by running the rules.
#pragma once

#include <cstdint>

namespace test_support {

// Flips made by the opening sequence before the first calibration frame: the fade-up, the
// slide-in, the logo split and the name reveal: 20 + 80 + 80 + 14 at 24 bits, 1 + 80 + 80 + 14
// at 16.
inline int opening_flip_count(bool mode24) { return mode24 ? 194 : 175; }

// The calibration on the test host's default clock (it starts at 0, a reading moves it on 50 µs,
// a flip waits for the next blank) for a display of `microseconds_per_vblank`.
//
// At 60 Hz (16667 µs) after the 24-bit opening the clock stands at blank 194, 3,233,398 µs: the
// window opens at 3233 ms. Frame n reads the clock 50 µs after blank 193 + n, so the first
// reading past 4233 ms is frame 62's (blank 255: 4,250,085 µs, 4250 ms); 62 frames over 1017 ms
// make 60 frames a second, and a wait of 60 / 30 = 2 ms. After the 16-bit opening (blank 175,
// 2916 ms) frame 62 again closes it, at blank 236, 3933 ms: the same 62, 60 and 2.
struct calibration_figures {
  std::uint32_t microseconds_per_vblank;
  int frames; // the frame that closes the window included
  int rate;
  int wait;
};

// Worked the same way; each holds for both openings.
//   7 Hz: window 27714 ms; frame 9 reads 28857 ms (blank 202): 9000 / 1143 = 7, wait 0.
//   125 Hz: window 1552 ms (24 bits) or 1400 ms (16 bits); frame 127 reads 1008 ms later:
//     127000 / 1008 = 125, wait 4.
//   1000 Hz: window 194 or 175 ms; frame 1002 reads 1001 ms later: 1002000 / 1001 = 1000,
//     wait 33.
inline const calibration_figures figures_60_hz = {16667, 62, 60, 2};
inline const calibration_figures figures_7_hz = {142857, 9, 7, 0};
inline const calibration_figures figures_125_hz = {8000, 127, 125, 4};
inline const calibration_figures figures_1000_hz = {1000, 1002, 1000, 33};

// Once the show runs at 60 Hz, each measuring window opens at the frame that closed the last one
// and closes 61 frames (1016.7 ms) later, give or take the 2 ms wait of a step in either reading:
// between 1014 and 1019 ms, so the rate it measures is 60 or 59.
inline bool show_rate_at_60_hz(int rate) { return rate == 59 || rate == 60; }

} // namespace test_support
