#include "display/display.h"
#include "shell/flags.h"
#include "shell/shell.h"

#include <windows.h>

namespace {
const char window_class_name[] = "Brevantic Intro";
} // namespace

HWND create_main_window(HINSTANCE instance, int show_command) {
  WNDCLASSA window_class;
  window_class.style = CS_HREDRAW | CS_VREDRAW | CS_NOCLOSE;
  window_class.lpfnWndProc = window_proc;
  window_class.cbClsExtra = 0;
  window_class.cbWndExtra = 0;
  window_class.hInstance = instance;
  // 32512 is IDI_APPLICATION's number; the module holds no icon under it, so the platform
  // decides which icon the class gets. Nothing shows it: the window has no caption.
  window_class.hIcon = LoadIconA(instance, MAKEINTRESOURCEA(32512));
  window_class.hCursor = LoadCursorA(NULL, IDC_ARROW);
  window_class.hbrBackground = NULL;
  window_class.lpszMenuName = window_class_name;
  window_class.lpszClassName = window_class_name;
  // A failed registration shows up as a failed window creation below.
  RegisterClassA(&window_class);

  // The desktop's size before the display mode changes.
  HWND window = CreateWindowExA(WS_EX_TOPMOST, window_class_name, window_class_name, WS_POPUP, 0, 0,
                                GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), NULL,
                                NULL, instance, NULL);
  if (!window)
    return NULL;

  ShowCursor(FALSE);
  ShowWindow(window, show_command);
  UpdateWindow(window);
  return window;
}

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_DESTROY:
    // Runs on the error path after the box has released everything already; harmless then.
    release_display();
    PostQuitMessage(0);
    break;
  case WM_KEYDOWN:
    if (wParam == VK_ESCAPE) {
      g_quit = 1;
      PostMessageA(window, WM_CLOSE, 0, 0);
    } else if (wParam == VK_SPACE) {
      g_fps_shown = -g_fps_shown;
    }
    break;
  case WM_LBUTTONDOWN:
    g_quit = 1;
    PostMessageA(window, WM_CLOSE, 0, 0);
    break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void pump_one_message() {
  MSG message;
  if (!PeekMessageA(&message, NULL, 0, 0, PM_NOREMOVE))
    return;
  // GetMessageA returns 0 for WM_QUIT: taken out of the queue, it ends nothing.
  if (!GetMessageA(&message, NULL, 0, 0))
    return;
  TranslateMessage(&message);
  DispatchMessageA(&message);
}
