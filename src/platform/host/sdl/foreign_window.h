// Another program's X window as an SDL window: a screensaver's, which the host draws into at
// whatever size its owner gives it.
#pragma once

#include <SDL.h>

namespace platform {

// The X window `id` as an SDL window that hears when its owner resizes it (SDL then reports
// the new size, and the renderer's output follows); null, with SDL's error set, when SDL cannot
// take it or the window does not exist.
SDL_Window *open_foreign_window(unsigned long id);

} // namespace platform
