// The frames the test host draws, for the browser test to hold the page's canvas against:
//   web_reference_frames OUT_DIR FLIPS [FLIP:MESSAGE:WPARAM:LPARAM ...]
// runs the whole intro on the test host (kavrin.dat from the current folder, sound on, the
// clock the page's virtual clock keeps), with each message posted as its flip presents, and
// writes flip_<N>.rgba for each of the comma-separated FLIPS: 320×240 pixels as the bytes R, G,
// B, 255, as the canvas holds them.
#include "host/pixel_conversion.h"
#include "support/whole_run.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fputs("usage: web_reference_frames OUT_DIR FLIPS [FLIP:MESSAGE:WPARAM:LPARAM ...]\n",
               stderr);
    return 2;
  }
  test_support::test_host_settings settings;
  settings.sound_device = true;
  std::stringstream flips(argv[2]);
  for (std::string flip; std::getline(flips, flip, ',');)
    settings.capture_flips.push_back(std::atoi(flip.c_str()));
  for (int i = 3; i < argc; ++i) {
    platform::scripted_input input;
    unsigned long message = 0, wparam = 0, lparam = 0;
    if (std::sscanf(argv[i], "%d:%lu:%lu:%lu", &input.index, &message, &wparam, &lparam) != 4) {
      std::fprintf(stderr, "web_reference_frames: not FLIP:MESSAGE:WPARAM:LPARAM: %s\n", argv[i]);
      return 2;
    }
    input.message = UINT(message);
    input.wParam = WPARAM(wparam);
    input.lParam = LPARAM(DWORD(lparam));
    settings.input.push_back(input);
  }
  std::string music = read_file("kavrin.dat");
  whole_run_options options;
  options.end_show_at_step = 0; // the page's own input ends it
  options.files.push_back({"kavrin.dat", music});
  whole_run_result run = run_whole_intro(settings, options);
  remove_tree(run.directory);
  int written = 0;
  for (const test_support::observed_frame &frame : run.observed.frames) {
    if (frame.pixels.empty())
      continue;
    int bytes_per_pixel = platform::bytes_per_pixel(frame.layout);
    platform::pixel_buffer front{const_cast<std::uint8_t *>(frame.pixels.data()),
                                 320 * bytes_per_pixel, 320, 240, frame.layout};
    std::vector<std::uint32_t> rgba(320 * 240);
    platform::convert_to_rgba_bytes(front, rgba.data());
    std::ofstream out(std::string(argv[1]) + "/flip_" + std::to_string(frame.flip) + ".rgba",
                      std::ios::binary);
    out.write(reinterpret_cast<const char *>(rgba.data()), std::streamsize(rgba.size() * 4));
    ++written;
  }
  std::printf("%d frames of %d flips written; exit status %d\n", written, run.observed.flips,
              run.exit_code);
  return written == int(settings.capture_flips.size()) ? 0 : 1;
}
