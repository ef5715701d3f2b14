// The window a screensaver's preview is drawn into, as Windows' settings dialog gives one: a
// Windows program (run under Wine by wine_screensaver_test.cpp) that shows a captionless window
// titled "Brevantic preview parent" with a client area of WIDTH×HEIGHT in magenta, a colour the
// still does not have, then starts SCREENSAVER /p with the window's handle in decimal, and runs
// until it is ended.
//   preview_parent.exe SCREENSAVER WIDTH HEIGHT
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv) {
  if (argc != 4)
    return 2;
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = DefWindowProcA;
  window_class.hInstance = GetModuleHandleA(NULL);
  window_class.hbrBackground = CreateSolidBrush(RGB(255, 0, 255));
  window_class.lpszClassName = "Brevantic preview parent";
  RegisterClassA(&window_class);
  // Children clipped: what shows in the child's place is the child's own drawing.
  HWND window = CreateWindowExA(0, window_class.lpszClassName, "Brevantic preview parent",
                                WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, std::atoi(argv[2]),
                                std::atoi(argv[3]), NULL, NULL, window_class.hInstance, NULL);
  if (!window)
    return 3;
  char command_line[1024];
  std::snprintf(command_line, sizeof command_line, "\"%s\" /p %llu", argv[1],
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(argv[1], command_line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
    return 4;
  std::printf("started %s\n", command_line);
  std::fflush(stdout);
  MSG message;
  while (GetMessageA(&message, NULL, 0, 0) > 0)
    DispatchMessageA(&message);
  return 0;
}
