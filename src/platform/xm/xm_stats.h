// What the XM player's mixing has done since the output was opened: for tests, tools and
// diagnostics of the platform. The intro itself never looks at it.
#pragma once

#include <cstdint>

struct xm_output_stats {
  std::int64_t mixes = 0;  // calls of the mix callback
  std::int64_t frames = 0; // stereo frames handed to the output, silence included
  // Underruns, either kind:
  // - short: a song was playing and produced fewer frames than the output asked for, so the
  //   rest of that buffer was filled with silence;
  // - late: the output asked for more sound later than twice the duration of what it had been
  //   given the time before, so its queue (one buffer playing, one being mixed) ran dry. Only
  //   meaningful on a host whose output runs in real time.
  std::int64_t short_mixes = 0;
  std::int64_t late_mixes = 0;
  std::int64_t longest_gap_microseconds = 0; // between two mix calls while a song played
  bool mixed_on_own_thread = false;          // the mix ran on a thread other than the opener's
  int mixing_thread_nice = 0;                // that thread's nice value, as the mixing saw it
};

// A snapshot, taken under the audio lock.
xm_output_stats xm_get_output_stats(void);

// The clock the late count reads, in microseconds: the steady clock, or for a test that sets the
// time between mixes itself, its own (null restores the steady one). Set under the audio lock.
typedef std::int64_t (*xm_mix_clock)(void);
void xm_set_mix_clock(xm_mix_clock microseconds_now);
