// "Kavrin", the intro's music: an XM module composed in code, with samples synthesised from
// nothing but arithmetic so that every run gives the same bytes.
#pragma once

#include "xm_writer.h"

#include <cstdint>
#include <vector>

namespace kavrin {

// The song: twelve orders of 64 rows at speed 6 and 125 beats per minute (about 92 seconds);
// the first order is an intro that the loop skips.
xm_writer::module compose();

// The instruments alone, for tests that want real sounds in small modules.
std::vector<xm_writer::instrument> instruments();

// Instrument numbers (1-based) of compose() and instruments().
enum instrument_number : std::uint8_t {
  kick = 1,
  snare,
  closed_hat,
  open_hat,
  crash,
  bass,
  chip,
  pad,
  lead,
  lead_echo,
};

} // namespace kavrin
