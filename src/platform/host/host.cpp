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

} // namespace platform
