// The thread's message queue: PostMessageA, PostQuitMessage, PeekMessageA, GetMessageA,
// TranslateMessage, DispatchMessageA, and the hosts' way in for window-system input.
#include "user32/input.h"
#include "user32/message_queue.h"
#include "user32/window_system.h"

#include "host/host.h"

#include <mmsystem.h>
#include <windows.h>

namespace platform {
namespace {

// PeekMessageA and GetMessageA take this to mean "only messages posted to no window".
const HWND thread_messages_only = reinterpret_cast<HWND>(-1);

bool is_mouse_message(UINT message) { return message >= WM_MOUSEMOVE && message <= WM_MBUTTONUP; }

BOOL post(message_source source, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (window && !window_procedure(window))
    return FALSE;
  return queue_message(source, {window, message, wParam, lParam, timeGetTime(), cursor_position()})
             ? TRUE
             : FALSE;
}

bool take_message(MSG *out, HWND window, UINT first, UINT last, bool remove) {
  bool thread_only = window == thread_messages_only;
  return take_queued_message(out, thread_only ? nullptr : window, thread_only, first, last, remove);
}

// A window filter naming no live window finds nothing, ever.
bool filter_is_valid(HWND window) {
  return !window || window == thread_messages_only || window_procedure(window);
}

} // namespace

void post_input_message(UINT message, WPARAM wParam, LPARAM lParam) {
  HWND window = most_recent_window();
  if (!window)
    return;
  if (is_mouse_message(message)) {
    // lParam holds client coordinates, low word x and high word y, each signed.
    POINT origin = window_origin(window);
    auto x = static_cast<short>(lParam & 0xFFFF);
    auto y = static_cast<short>((lParam >> 16) & 0xFFFF);
    set_cursor_position({origin.x + x, origin.y + y});
  }
  post(message_source::input, window, message, wParam, lParam);
}

} // namespace platform

using namespace platform;

BOOL WINAPI PostMessageA(HWND hWnd, UINT Msg, WPARAM wParam, LPARAM lParam) {
  return post(message_source::posted, hWnd, Msg, wParam, lParam);
}

void WINAPI PostQuitMessage(int nExitCode) { request_quit(nExitCode); }

BOOL WINAPI PeekMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax,
                         UINT wRemoveMsg) {
  current_windows().before_peek_message();
  if (!lpMsg || !filter_is_valid(hWnd))
    return FALSE;
  return take_message(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, (wRemoveMsg & PM_REMOVE) != 0)
             ? TRUE
             : FALSE;
}

BOOL WINAPI GetMessageA(LPMSG lpMsg, HWND hWnd, UINT wMsgFilterMin, UINT wMsgFilterMax) {
  if (!lpMsg || !filter_is_valid(hWnd))
    return -1;
  while (!take_message(lpMsg, hWnd, wMsgFilterMin, wMsgFilterMax, true)) {
    // Nothing waits: the window system must bring input. A host that can bring none any more
    // makes this a failure instead of a wait without end.
    if (!current_windows().wait_for_input())
      return -1;
  }
  return lpMsg->message == WM_QUIT ? 0 : 1;
}

namespace {

// The character a key makes with no modifier held, as the US layout gives it; 0 for none.
char character_of_key(WPARAM key) {
  if (key >= 'A' && key <= 'Z')
    return char(key - 'A' + 'a');
  if (key >= '0' && key <= '9')
    return char(key);
  switch (key) {
  case VK_BACK:
  case VK_TAB:
  case VK_RETURN:
  case VK_ESCAPE:
  case VK_SPACE:
    return char(key);
  default:
    return 0;
  }
}

} // namespace

// A key-down that makes a character posts WM_CHAR (WM_SYSCHAR for a system key) with the key's
// lParam, as Windows does; the pump then reads it one call later.
BOOL WINAPI TranslateMessage(const MSG *lpMsg) {
  if (!lpMsg)
    return FALSE;
  switch (lpMsg->message) {
  case WM_KEYDOWN:
  case WM_SYSKEYDOWN: {
    char character = character_of_key(lpMsg->wParam);
    if (character)
      post(message_source::posted, lpMsg->hwnd, lpMsg->message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
           WPARAM(character), lpMsg->lParam);
    return TRUE;
  }
  case WM_KEYUP:
  case WM_SYSKEYUP:
    return TRUE;
  default:
    return FALSE;
  }
}

LRESULT WINAPI DispatchMessageA(const MSG *lpMsg) {
  if (!lpMsg)
    return 0;
  WNDPROC procedure = window_procedure(lpMsg->hwnd);
  return procedure ? procedure(lpMsg->hwnd, lpMsg->message, lpMsg->wParam, lpMsg->lParam) : 0;
}
