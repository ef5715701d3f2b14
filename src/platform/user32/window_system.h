// USER32's own bookkeeping, shared by its files: which windows live, the posted-message queue
// and the cursor.
#pragma once

#include <windows.h>

namespace platform {

// The procedure of a live window; null when `window` is not one (never made, or destroyed).
WNDPROC window_procedure(HWND window);
// The most recently created window that still exists, or null.
HWND most_recent_window();
// The screen position of a live window's top-left corner.
POINT window_origin(HWND window);

// The cursor's screen position as the last mouse message left it; every message records it.
POINT cursor_position();
void set_cursor_position(POINT position);

// USER32 as a new thread finds it: no classes, windows or messages, the cursor count at 0.
// Tests start from here.
void reset_window_system();
void reset_cursor();

} // namespace platform
