// The window a screensaver's preview is drawn into, as Windows' settings dialog gives one: a
// Windows program (run under Wine by wine_screensaver_test.cpp) that makes a window with a
// client area of WIDTH×HEIGHT, starts SCREENSAVER /p with its handle in decimal, and checks the
// preview the screensaver makes: a child window of that program's own covering the whole client
// area, painted, and gone with the screensaver once the window is destroyed, as Windows destroys
// it when its dialog closes. It prints one line per failed check and exits with their number.
//   preview_parent.exe SCREENSAVER WIDTH HEIGHT
#include "program_checks.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Handles what is queued, for up to `milliseconds`, until `done` holds.
template <typename Predicate> bool pump_until(Predicate done, DWORD milliseconds) {
  DWORD start = GetTickCount();
  while (!done()) {
    if (GetTickCount() - start > milliseconds)
      return false;
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE))
      DispatchMessageA(&message);
    Sleep(20);
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 4)
    return 100;
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = DefWindowProcA;
  window_class.hInstance = GetModuleHandleA(NULL);
  window_class.hbrBackground = CreateSolidBrush(RGB(255, 0, 255));
  window_class.lpszClassName = "Brevantic preview parent";
  RegisterClassA(&window_class);
  HWND window = CreateWindowExA(0, window_class.lpszClassName, "Brevantic preview parent",
                                WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 10, 10, std::atoi(argv[2]),
                                std::atoi(argv[3]), NULL, NULL, window_class.hInstance, NULL);
  if (!window)
    return 101;
  char command_line[1024];
  std::snprintf(command_line, sizeof command_line, "\"%s\" /p %llu", argv[1],
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(window)));
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process;
  if (!CreateProcessA(argv[1], command_line, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &process))
    return 102;

  HWND preview = NULL;
  // Shown once the screensaver's CreateWindowEx has returned.
  check(pump_until(
            [&] {
              preview = GetWindow(window, GW_CHILD);
              return preview && IsWindowVisible(preview);
            },
            30000),
        "no child window was shown");
  if (preview) {
    DWORD owner = 0;
    GetWindowThreadProcessId(preview, &owner);
    check(owner == process.dwProcessId, "the child is not the screensaver's");
    RECT client, covered;
    GetClientRect(window, &client);
    GetWindowRect(preview, &covered);
    MapWindowPoints(NULL, window, reinterpret_cast<POINT *>(&covered), 2);
    check(EqualRect(&client, &covered), "the child does not cover the client area exactly");
    // Painted: nothing of it is left to update once the screensaver has handled its messages.
    check(pump_until([&] { return !GetUpdateRect(preview, NULL, FALSE); }, 10000),
          "the child was never painted");
  }
  DestroyWindow(window);
  check(WaitForSingleObject(process.hProcess, 10000) == WAIT_OBJECT_0,
        "the screensaver did not end with its window");
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  check(status == 0, "the screensaver's preview ended with a failure status");
  return g_failures;
}
