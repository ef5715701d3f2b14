#include "host/host.h"
#include "host/complaints.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

host_display *g_display = nullptr;
host_windows *g_windows = nullptr;
host_clock *g_clock = nullptr;
host_debug_output *g_debug_output = nullptr;
host_audio *g_audio = nullptr;

template <typename Part> Part &installed(Part *part, const char *what) {
  if (!part) {
    complain(std::string("no host ") + what + " set up before the first platform call");
    std::abort();
  }
  return *part;
}

} // namespace

host_display &current_display() { return installed(g_display, "display"); }
host_windows &current_windows() { return installed(g_windows, "window system"); }
host_clock &current_clock() { return installed(g_clock, "clock"); }
host_debug_output &current_debug_output() { return installed(g_debug_output, "debug output"); }
host_audio &current_audio() { return installed(g_audio, "audio"); }

void set_host_display(host_display *part) { g_display = part; }
void set_host_windows(host_windows *part) { g_windows = part; }
void set_host_clock(host_clock *part) { g_clock = part; }
void set_host_debug_output(host_debug_output *part) { g_debug_output = part; }
void set_host_audio(host_audio *part) { g_audio = part; }

bool display_offers(const display_offer &offer, int width, int height, int bpp) {
  if (width != display_width || height != display_height)
    return false;
  for (int depth : offer.offered_depths)
    if (depth == bpp)
      return true;
  return false;
}

pixel_layout layout_for_depth(const display_offer &offer, int bpp) {
  return bpp == 16 ? offer.layout16 : pixel_layout::rgb888;
}

} // namespace platform
