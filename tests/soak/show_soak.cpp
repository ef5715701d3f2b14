// A virtual hour of the show on the test host, as fast as the machine draws it:
//   show_soak [minutes] [clock start]   (60 by default: 36,000 steps, 216,000 show frames;
//                                       the clock starts at 0 unless given, in milliseconds)
// The virtual day is `show_soak 1440 4294937296`: 5,184,000 show frames from 30 s before the
// millisecond clock wraps. `show_soak 60 2147453648` is an hour from 30 s before its readings
// turn negative as signed numbers.
// At the end the texts, the wave phases, the roaming window and the measured rate must be where
// the arithmetic puts them, and the process must not have grown while the show ran.
#include "scrollers/scroll_text.h"
#include "scrollers/sine_wave.h"
#include "show/pacing.h"
#include "show/roaming.h"
#include "support/run_timeline.h"
#include "support/show_model.h"
#include "support/test_host.h"
#include "user32/resources.h"

#include <mmsystem.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

long resident_kilobytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (::sysconf(_SC_PAGESIZE) / 1024);
}

int failures = 0;

void check(bool held, const char *what, long got, long want) {
  if (held)
    return;
  ++failures;
  std::fprintf(stderr, "show_soak: %s is %ld, want %ld\n", what, got, want);
}

} // namespace

int main(int argc, char **argv) {
  const int minutes = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 60;
  const int steps = minutes * 60 * 60 / 6; // six frames a step at 60 Hz

  test_support::test_host_settings settings;
  if (argc > 2)
    settings.clock_start = std::uint32_t(std::strtoul(argv[2], nullptr, 10));
  settings.observe_every_flip = false;
  settings.input = {{platform::scripted_input::at_peek, steps, WM_KEYDOWN, VK_ESCAPE, 0}};
  platform::set_resources(platform::embedded_resources, platform::embedded_resource_count);
  static test_support::test_host host(settings);
  platform::set_current_host(&host);

  // The resident size, sampled while the show runs.
  std::atomic<bool> running{true};
  std::vector<long> samples;
  std::thread sampler([&] {
    while (running) {
      samples.push_back(resident_kilobytes());
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  });
  const auto started = std::chrono::steady_clock::now();
  char command_line[] = "";
  const int result = WinMain(GetModuleHandleA(nullptr), nullptr, command_line, SW_SHOWDEFAULT);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  running = false;
  sampler.join();

  // Where the arithmetic puts everything after the calibration and `steps` steps.
  const int calibration_frames = test_support::figures_60_hz.frames;
  const int show_frames = 6 * steps;
  int x = 0, y = 0, dx = 3, dy = 2;
  for (int frame = 0; frame < calibration_frames + show_frames; ++frame) {
    x = x + dx > 320 || x + dx < 0 ? (dx = -dx, x) : x + dx;
    y = y + dy > 240 || y + dy < 0 ? (dy = -dy, y) : y + dy;
  }
  const test_support::show_artwork art =
      test_support::load_show_artwork(platform::pixel_layout::rgb888);
  test_support::show_model text(art, true, g_segment_1_1, g_segment_1_2, g_segment_2_1,
                                g_segment_2_2);
  for (int step = 0; step < steps; ++step) {
    text.begin_step();
    text.end_step();
  }

  check(result == 0, "the exit status", result, 0);
  const int flips = test_support::opening_flip_count(true) + calibration_frames + show_frames;
  check(host.observations().flips == flips, "flips", host.observations().flips, flips);
  check(host.observations().peeks == steps, "steps", host.observations().peeks, steps);
  check(test_support::show_rate_at_60_hz(fps_rate), "the measured rate", fps_rate, 60);
  check(fps_wait == test_support::figures_60_hz.wait, "the wait", fps_wait,
        test_support::figures_60_hz.wait);
  check(roam_x == x && roam_dx == dx, "the window's left edge", roam_x, x);
  check(roam_y == y && roam_dy == dy, "the window's top edge", roam_y, y);
  check(g_wave_phase_1 == ((-show_frames) & 1023), "phase 1", g_wave_phase_1,
        (-show_frames) & 1023);
  check(g_wave_phase_2 == ((384 - 2 * show_frames) & 1023), "phase 2", g_wave_phase_2,
        (384 - 2 * show_frames) & 1023);
  check(g_text_pos_1 == text.position_1, "text position 1", g_text_pos_1, text.position_1);
  check(g_text_pos_2 == text.position_2, "text position 2", g_text_pos_2, text.position_2);
  check(std::strcmp(g_scroll_buf_1, text.text_1.c_str()) == 0, "text 1 differs", 0, 0);
  check(std::strcmp(g_scroll_buf_2, text.text_2.c_str()) == 0, "text 2 differs", 0, 0);
  check(half_speed_count == text.half_speed, "half_speed_count", half_speed_count, text.half_speed);

  // After the first tenth of the run everything the show needs is in place; nothing grows.
  const std::size_t settled = samples.size() / 10;
  long growth = 0;
  for (std::size_t i = settled; i < samples.size(); ++i)
    growth = std::max(growth, samples[i] - samples[settled]);
  check(samples.size() >= 10, "memory samples", long(samples.size()), 10);
  check(growth <= 512, "growth of the resident size in KiB", growth, 512);

  std::printf("show_soak: %d steps, %d frames from clock %u to %u in %.1f s (%.3f ms a frame), "
              "resident %ld KiB, growth %ld KiB, %s\n",
              steps, calibration_frames + show_frames, settings.clock_start, timeGetTime(), seconds,
              seconds * 1000 / (calibration_frames + show_frames),
              samples.empty() ? 0 : samples.back(), growth, failures ? "FAILED" : "passed");
  return failures ? 1 : 0;
}
