// Window classes and windows: RegisterClassA, CreateWindowExA, ShowWindow, UpdateWindow,
// DestroyWindow, SendMessageA and DefWindowProcA.
#include "user32/message_queue.h"
#include "user32/window_system.h"

#include "core/fault_plan.h"
#include "host/host.h"

#include <windows.h>

#include <cstdint>
#include <map>
#include <string>
#include <strings.h>
#include <vector>

namespace platform {
namespace {

// What the intro's windows need of their class: the procedure. Icon, cursor, brush and menu are
// accepted and have no effect on a window that DirectDraw covers.
struct window_class {
  ATOM atom;
  WNDPROC procedure;
  std::string name;
};

struct window_record {
  WNDPROC procedure;
  POINT origin;
  bool visible;
  bool known_to_host; // the host heard of it and hears of its end
  bool destroying;    // inside DestroyWindow: a second call for it fails
};

// String atoms start at 0xC000, as the global atom table hands them out.
constexpr ATOM first_class_atom = 0xC000;

std::vector<window_class> g_classes;
std::map<HWND, window_record> g_windows;
std::vector<HWND> g_creation_order;
std::uintptr_t g_next_handle = 0;

// Handles are never reused, so a destroyed window's handle stays invalid for good. They look like
// Windows' own: small, even numbers that no one may dereference.
HWND new_window_handle() {
  g_next_handle += 2;
  return reinterpret_cast<HWND>(0x10000 + g_next_handle);
}

// Class names compare without regard to case; an atom made by MAKEINTATOM names one as well.
const window_class *find_class(LPCSTR name) {
  for (const window_class &entry : g_classes) {
    if (IS_INTRESOURCE(name) ? entry.atom == static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(name))
                             : strcasecmp(entry.name.c_str(), name) == 0)
      return &entry;
  }
  return nullptr;
}

window_record *find_window(HWND window) {
  auto found = g_windows.find(window);
  return found == g_windows.end() ? nullptr : &found->second;
}

// Sends WM_DESTROY then WM_NCDESTROY and forgets the window; the procedure may post, send or
// destroy other windows meanwhile, so nothing of the record is held across its calls.
void destroy_window_record(HWND window) {
  WNDPROC procedure = g_windows.at(window).procedure;
  g_windows.at(window).destroying = true;
  procedure(window, WM_DESTROY, 0, 0);
  procedure(window, WM_NCDESTROY, 0, 0);
  bool known_to_host = g_windows.at(window).known_to_host;
  g_windows.erase(window);
  std::erase(g_creation_order, window);
  discard_posted_messages(window);
  if (known_to_host)
    current_windows().window_destroyed(window);
}

} // namespace

WNDPROC window_procedure(HWND window) {
  const window_record *record = find_window(window);
  return record ? record->procedure : nullptr;
}

HWND most_recent_window() { return g_creation_order.empty() ? nullptr : g_creation_order.back(); }

POINT window_origin(HWND window) {
  const window_record *record = find_window(window);
  return record ? record->origin : POINT{0, 0};
}

void reset_window_system() {
  g_classes.clear();
  g_windows.clear();
  g_creation_order.clear();
  reset_message_queue();
  reset_cursor();
}

} // namespace platform

using namespace platform;

ATOM WINAPI RegisterClassA(const WNDCLASSA *lpWndClass) {
  if (!lpWndClass || !lpWndClass->lpszClassName || IS_INTRESOURCE(lpWndClass->lpszClassName) ||
      !lpWndClass->lpfnWndProc)
    return 0;
  if (find_class(lpWndClass->lpszClassName))
    return 0;
  // Out of room for classes: the window that names the class then cannot be made.
  if (fault_for_call("RegisterClassA") != 0)
    return 0;
  ATOM atom = static_cast<ATOM>(first_class_atom + g_classes.size());
  g_classes.push_back({atom, lpWndClass->lpfnWndProc, lpWndClass->lpszClassName});
  return atom;
}

HWND WINAPI CreateWindowExA(DWORD dwExStyle, LPCSTR lpClassName, LPCSTR lpWindowName, DWORD dwStyle,
                            int X, int Y, int nWidth, int nHeight, HWND hWndParent, HMENU hMenu,
                            HINSTANCE hInstance, LPVOID lpParam) {
  if (fault_for_call("CreateWindowExA") != 0)
    return nullptr;
  if (!lpClassName)
    return nullptr;
  const window_class *window_class = find_class(lpClassName);
  if (!window_class)
    return nullptr;

  HWND window = new_window_handle();
  g_windows[window] = {window_class->procedure, {X, Y}, (dwStyle & WS_VISIBLE) != 0, false, false};
  g_creation_order.push_back(window);

  CREATESTRUCTA create{lpParam,
                       hInstance,
                       hMenu,
                       hWndParent,
                       nHeight,
                       nWidth,
                       Y,
                       X,
                       static_cast<LONG>(dwStyle),
                       lpWindowName,
                       lpClassName,
                       dwExStyle};
  WNDPROC procedure = window_class->procedure;
  LPARAM create_param = reinterpret_cast<LPARAM>(&create);
  if (!procedure(window, WM_NCCREATE, 0, create_param)) {
    // Creation ends before WM_CREATE: only the non-client part existed.
    if (find_window(window)) {
      procedure(window, WM_NCDESTROY, 0, 0);
      g_windows.erase(window);
      std::erase(g_creation_order, window);
      discard_posted_messages(window);
    }
    return nullptr;
  }
  if (!find_window(window))
    return nullptr; // the procedure destroyed its own window
  if (procedure(window, WM_CREATE, 0, create_param) == -1) {
    if (find_window(window) && !find_window(window)->destroying)
      destroy_window_record(window);
    return nullptr;
  }
  window_record *record = find_window(window);
  if (!record)
    return nullptr;
  if (!current_windows().window_created(window, nWidth, nHeight)) {
    // The window system cannot show it: the creation fails as a failed WM_CREATE would.
    window_record *left = find_window(window);
    if (left && !left->destroying)
      destroy_window_record(window);
    return nullptr;
  }
  if (window_record *shown = find_window(window))
    shown->known_to_host = true;
  return window;
}

BOOL WINAPI DestroyWindow(HWND hWnd) {
  window_record *record = find_window(hWnd);
  if (!record || record->destroying)
    return FALSE;
  destroy_window_record(hWnd);
  return TRUE;
}

BOOL WINAPI ShowWindow(HWND hWnd, int nCmdShow) {
  window_record *record = find_window(hWnd);
  if (!record)
    return FALSE;
  bool was_visible = record->visible;
  record->visible = nCmdShow != SW_HIDE;
  return was_visible ? TRUE : FALSE;
}

// Nothing is ever invalid on our windows: the intro draws through DirectDraw, never in WM_PAINT.
BOOL WINAPI UpdateWindow(HWND hWnd) { return find_window(hWnd) ? TRUE : FALSE; }

LRESULT WINAPI SendMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC procedure = window_procedure(hWnd);
  return procedure ? procedure(hWnd, Msg, wParam, lParam) : 0;
}

LRESULT WINAPI DefWindowProcA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  (void)lParam;
  switch (Msg) {
  case WM_NCCREATE:
    return TRUE; // go on with the creation
  case WM_CLOSE:
    DestroyWindow(hWnd);
    return 0;
  default:
    return 0;
  }
}
