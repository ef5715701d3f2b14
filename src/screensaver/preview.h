// The screensaver's preview: the still of the intro's opening in a child window covering the
// client area of the window Windows gives (the intro itself needs the whole display).
#pragma once

#include <windows.h>

namespace screensaver {

// Draws the preview into `parent` until Windows destroys it with its parent: 0 then, 1 at once
// when `parent` is no window or the child cannot be made.
int show_preview(HINSTANCE instance, HWND parent);

} // namespace screensaver
