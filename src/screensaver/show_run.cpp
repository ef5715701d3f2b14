#include "screensaver/show_run.h"

#include <cstdlib>
#include <string>

namespace screensaver {

const char intro_file_name[] = "brevantic-intro.exe";
const char box_caption[] = "Brevantic Intro Screen Saver";

namespace {

const char watcher_class_name[] = "Brevantic Intro Screen Saver";
// The intro's own window class, which its main window is found by.
const char intro_window_class[] = "Brevantic Intro";
// How far the pointer may drift, on either axis, before it counts as moved: a mouse on a desk
// jitters by a pixel or two.
const int pointer_allowance = 4;
const UINT watch_period_ms = 100;
const UINT_PTR watch_timer = 1;

// What the hooks and the watch share; the low-level hooks carry no data of their own.
struct show_state {
  DWORD intro_process = 0;
  HWND intro_window = NULL;
  bool intro_had_foreground = false;
  bool end_asked = false;
  bool end_posted = false;
  POINT pointer_at_start = {0, 0};
};
show_state state;

// Escape is the intro's own in-order end: the show stops at its next step and writes its run log.
void post_end_to_intro() {
  if (!state.end_asked || state.end_posted || !state.intro_window)
    return;
  // Repeat count 1, Escape's scan code 1.
  PostMessageA(state.intro_window, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
  state.end_posted = true;
}

void ask_end() {
  state.end_asked = true;
  post_end_to_intro();
}

LRESULT CALLBACK keyboard_hook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION && (wParam == WM_KEYDOWN || wParam == WM_SYSKEYDOWN))
    ask_end();
  return CallNextHookEx(NULL, code, wParam, lParam);
}

bool pointer_moved(POINT at) {
  return std::abs(at.x - state.pointer_at_start.x) > pointer_allowance ||
         std::abs(at.y - state.pointer_at_start.y) > pointer_allowance;
}

LRESULT CALLBACK mouse_hook(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const MSLLHOOKSTRUCT *event = reinterpret_cast<const MSLLHOOKSTRUCT *>(lParam);
    switch (wParam) {
    case WM_MOUSEMOVE:
      if (pointer_moved(event->pt))
        ask_end();
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_XBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
      ask_end();
      break;
    }
  }
  return CallNextHookEx(NULL, code, wParam, lParam);
}

BOOL CALLBACK find_intro_window(HWND window, LPARAM) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char class_name[64];
  if (process == state.intro_process && GetClassNameA(window, class_name, sizeof class_name) &&
      lstrcmpA(class_name, intro_window_class) == 0) {
    state.intro_window = window;
    return FALSE;
  }
  return TRUE;
}

// Every watch period: the intro's window once it exists, and whether it still has the
// foreground it was given.
void watch_intro() {
  if (!state.intro_window)
    EnumWindows(find_intro_window, 0);
  if (!state.intro_window)
    return;
  HWND foreground = GetForegroundWindow();
  DWORD process = 0;
  if (foreground)
    GetWindowThreadProcessId(foreground, &process);
  if (process == state.intro_process)
    state.intro_had_foreground = true;
  else if (foreground && state.intro_had_foreground)
    ask_end();
  post_end_to_intro();
}

LRESULT CALLBACK watcher_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_TIMER:
    watch_intro();
    return 0;
  case WM_DISPLAYCHANGE:
    // The intro has switched the display mode, which puts the pointer where the new mode has
    // room for it: the show begins from there.
    GetCursorPos(&state.pointer_at_start);
    break;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// A hidden top-level window: the watch's timer, and the display changes that Windows announces
// to top-level windows only.
HWND create_watcher(HINSTANCE instance) {
  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = watcher_proc;
  window_class.hInstance = instance;
  window_class.lpszClassName = watcher_class_name;
  RegisterClassA(&window_class);
  HWND window = CreateWindowExA(0, watcher_class_name, watcher_class_name, WS_POPUP, 0, 0, 0, 0,
                                NULL, NULL, instance, NULL);
  if (window)
    SetTimer(window, watch_timer, watch_period_ms, NULL);
  return window;
}

// The folder of the screensaver's file, without its last backslash.
std::string own_folder() {
  std::string path(32768, '\0');
  DWORD length = GetModuleFileNameA(NULL, &path[0], DWORD(path.size()));
  path.resize(length < path.size() ? length : 0);
  std::string::size_type slash = path.find_last_of("\\/");
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool start_intro(const std::string &folder, PROCESS_INFORMATION &process) {
  std::string program = folder + "\\" + intro_file_name;
  std::string command_line = "\"" + program + "\"";
  STARTUPINFOA startup = {};
  startup.cb = sizeof startup;
  return !folder.empty() && CreateProcessA(program.c_str(), &command_line[0], NULL, NULL, FALSE, 0,
                                           NULL, folder.c_str(), &startup, &process);
}

} // namespace

int run_show(HINSTANCE instance) {
  std::string folder = own_folder();
  PROCESS_INFORMATION process = {};
  GetCursorPos(&state.pointer_at_start);
  if (!start_intro(folder, process)) {
    std::string text = std::string(intro_file_name) + " cannot be started. The screen saver runs " +
                       "it from its own folder, " + folder + ", where the intro belongs.";
    MessageBoxA(NULL, text.c_str(), box_caption, MB_OK | MB_ICONERROR);
    return 1;
  }
  CloseHandle(process.hThread);
  state.intro_process = process.dwProcessId;

  HWND watcher = create_watcher(instance);
  HHOOK keyboard = SetWindowsHookExA(WH_KEYBOARD_LL, keyboard_hook, instance, 0);
  HHOOK mouse = SetWindowsHookExA(WH_MOUSE_LL, mouse_hook, instance, 0);
  // The hooks are called through this thread's messages: it keeps them flowing until the intro
  // has ended (or the wait itself fails).
  while (MsgWaitForMultipleObjects(1, &process.hProcess, FALSE, INFINITE, QS_ALLINPUT) ==
         WAIT_OBJECT_0 + 1) {
    MSG message;
    while (PeekMessageA(&message, NULL, 0, 0, PM_REMOVE))
      DispatchMessageA(&message);
  }
  if (mouse)
    UnhookWindowsHookEx(mouse);
  if (keyboard)
    UnhookWindowsHookEx(keyboard);
  if (watcher)
    DestroyWindow(watcher);

  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  return int(status);
}

} // namespace screensaver
