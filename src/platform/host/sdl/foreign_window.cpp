#include "foreign_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform {

SDL_Window *open_foreign_window(unsigned long id) {
  SDL_Window *window = SDL_CreateWindowFrom(reinterpret_cast<const void *>(id));
  if (!window)
    return nullptr;
  // SDL takes in a foreign window's events without its changes of size: those come to a client
  // that selects the window's structure events besides what it selected already.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) {
    XWindowAttributes attributes;
    if (XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes))
      XSelectInput(info.info.x11.display, info.info.x11.window,
                   attributes.your_event_mask | StructureNotifyMask);
  }
  return window;
}

} // namespace platform
