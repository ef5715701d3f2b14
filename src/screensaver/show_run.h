// The screensaver's run: the intro beside it, ended in order on the first input.
#pragma once

#include <windows.h>

namespace screensaver {

// The intro's file name, which the screensaver looks for in its own folder.
extern const char intro_file_name[];
// The caption of the screensaver's boxes.
extern const char box_caption[];

// Starts the intro from the screensaver's folder (where its music is and its run log goes) and
// waits for it to end. A key, a mouse button, the wheel, the pointer moving more than a few
// pixels from where it was when the show began, or the intro losing the foreground asks it to
// end as Escape does. The intro's exit status; 1 with a box when it cannot be started.
int run_show(HINSTANCE instance);

} // namespace screensaver
