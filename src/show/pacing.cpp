#include "show/pacing.h"

#include "display/display.h"
#include "scrollers/scroll_text.h"
#include "scrollers/sine_wave.h"
#include "shell/flags.h"
#include "shell/shell.h"
#include "show/fps_meter.h"
#include "show/roaming.h"

#include <ddraw.h>
#include <mmsystem.h>
#include <windows.h>

int fps_rate = 0;
int fps_wait = 0;
int fps_frames = 0;
DWORD fps_window_start = 0;

namespace {

const int measuring_window_ms = 1000;
const int frames_per_step = 6;
const int frames_per_wait_ms = 30;

// One frame of the calibration: the show's drawing without the meter and the phase advance.
void draw_calibration_frame() {
  count_frame();
  draw_background();
  draw_foreground();
  flip_and_shift();
}

void draw_show_frame() {
  count_frame();
  draw_background();
  draw_foreground();
  if (g_fps_shown == 1)
    draw_fps_meter(fps_rate);
  flip_and_shift();
  advance_wave_phases();
}

} // namespace

void count_frame() {
  fps_frames = fps_frames + 1;
  // The 32-bit difference taken as signed stays right when the clock wraps past 2^32 ms.
  const int elapsed = (int)(timeGetTime() - fps_window_start);
  if (elapsed > measuring_window_ms) {
    // The product is formed in 64 bits: a window of over two million frames overflows 32.
    fps_rate = (int)((long long)fps_frames * 1000 / elapsed);
    fps_window_start = timeGetTime();
    fps_frames = 0;
  }
}

void pace_step() {
  // Unsigned addition wraps where the clock wraps; the comparison is of the readings as signed
  // numbers, so the one wait whose deadline lies beyond 2^31 ms of uptime ends at once.
  const DWORD deadline = timeGetTime() + (DWORD)fps_wait;
  while ((int)timeGetTime() < (int)deadline) {
  }
}

void flip_and_shift() {
  // A lost display ends the show here; nothing is retried or restored.
  if (surf_primary->Flip(NULL, DDFLIP_WAIT) != DD_OK)
    g_quit = 1;
  shift_scroll_spaces();
}

void run_calibration() {
  fps_frames = 0;
  fps_window_start = timeGetTime();
  // count_frame leaves fps_frames at 0 only when it has just closed the window; that frame is
  // still drawn and flipped.
  do
    draw_calibration_frame();
  while (fps_frames != 0);
  fps_wait = fps_rate / frames_per_wait_ms;
}

void run_show_loop() {
  // A flip that failed in the calibration: no step runs.
  if (g_quit)
    return;
  for (;;) {
    feed_glyphs();
    pace_step();
    for (int frame = 0; frame < frames_per_step; ++frame)
      draw_show_frame();
    advance_text_positions();
    pump_one_message();
    // A close request from outside has destroyed the window, and with it every DirectDraw
    // object: the next step would draw through null surfaces, so the show ends here.
    if (!surf_primary)
      g_quit = 1;
    if (g_quit)
      return;
  }
}
