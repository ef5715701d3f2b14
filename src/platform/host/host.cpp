#include "host.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {
host *g_current_host = nullptr;
}

host &current_host() {
  if (!g_current_host) {
    std::fputs("brevantic: no host set up before the first platform call\n", stderr);
    std::abort();
  }
  return *g_current_host;
}

void set_current_host(host *h) { g_current_host = h; }

bool emulated_display_offers(const std::vector<int> &depths, int width, int height, int bpp) {
  if (width != 320 || height != 240)
    return false;
  for (int depth : depths)
    if (depth == bpp)
      return true;
  return false;
}

} // namespace platform
