// The cursor: ShowCursor's display counter and the position that messages record.
#include "user32/window_system.h"

#include "host/host.h"

#include <windows.h>

namespace platform {
namespace {
// The cursor shows while the counter is 0 or more; a thread starts at 0.
int g_display_count = 0;
POINT g_position = {0, 0};
} // namespace

POINT cursor_position() { return g_position; }

void set_cursor_position(POINT position) { g_position = position; }

void reset_cursor() {
  g_display_count = 0;
  g_position = {0, 0};
}

} // namespace platform

using namespace platform;

int WINAPI ShowCursor(BOOL bShow) {
  bool was_visible = g_display_count >= 0;
  g_display_count += bShow ? 1 : -1;
  bool visible = g_display_count >= 0;
  if (visible != was_visible)
    current_windows().cursor_visibility_changed(visible);
  return g_display_count;
}
