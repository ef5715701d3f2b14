// brevantic-intro.scr: the intro as a Windows screensaver. Windows starts it with /s to run,
// /p HWND for the preview in its settings dialog, and /c (or nothing, on a double click) for its
// settings; the intro itself is brevantic-intro.exe beside it, run unchanged.
#include "screensaver/preview.h"
#include "screensaver/screensaver_arguments.h"
#include "screensaver/show_run.h"

#include <windows.h>

#include <cstdint>

namespace {

HWND window_of(std::uint32_t handle) {
  HWND window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle));
  return handle && IsWindow(window) ? window : NULL;
}

int show_settings_box(HWND owner) {
  MessageBoxA(owner, "This screen saver has no settings.", screensaver::box_caption,
              MB_OK | MB_ICONINFORMATION);
  return 0;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous_instance, LPSTR arguments,
                   int show_command) {
  (void)previous_instance;
  (void)show_command;
  using screensaver::screensaver_mode;
  screensaver::screensaver_request request = screensaver::parse_screensaver_arguments(arguments);
  switch (request.mode) {
  case screensaver_mode::show:
    return screensaver::run_show(instance);
  case screensaver_mode::preview:
    return screensaver::show_preview(instance, window_of(request.window));
  case screensaver_mode::settings:
    return show_settings_box(window_of(request.window));
  case screensaver_mode::refused:
    break;
  }
  return 1;
}
