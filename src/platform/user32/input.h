// How hosts hand window-system input to USER32: as posted messages for the intro's window.
#pragma once

#include <windows.h>

namespace platform {

// Posts a message to the most recently created window that still exists (the intro has one),
// exactly as PostMessageA would; dropped when there is no window.
void post_input_message(UINT message, WPARAM wParam, LPARAM lParam);

} // namespace platform
