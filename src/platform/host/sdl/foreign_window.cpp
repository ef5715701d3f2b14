#include "foreign_window.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace platform {
namespace {

bool g_x_error = false;

int note_x_error(Display *, XErrorEvent *) {
  g_x_error = true;
  return 0;
}

// Whether the window exists on $DISPLAY. SDL asks about a window it is given with Xlib's default
// error handling, which ends the process at the first error, saying only what Xlib says.
bool window_exists(unsigned long id) {
  Display *display = XOpenDisplay(nullptr);
  if (!display)
    return false;
  g_x_error = false;
  XErrorHandler previous = XSetErrorHandler(note_x_error);
  XWindowAttributes attributes;
  const bool found = XGetWindowAttributes(display, id, &attributes) != 0;
  XSync(display, False);
  XSetErrorHandler(previous);
  XCloseDisplay(display);
  return found && !g_x_error;
}

} // namespace

SDL_Window *open_foreign_window(unsigned long id) {
  if (!window_exists(id)) {
    SDL_SetError("no X window 0x%lx on the display", id);
    return nullptr;
  }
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
