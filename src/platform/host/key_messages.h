// Window-system input as Windows delivers it: key and button events of any host turned into the
// messages, virtual-key codes and lParam bits that USER32 posts.
#pragma once

#include <windows.h>

namespace platform {

struct input_message {
  UINT message = WM_NULL;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// A key as Windows knows it: its virtual-key code and its set-1 scan code, with the extended-key
// flag for the keys of the enhanced keyboard's second block.
struct key_position {
  int virtual_key;
  int scan_code;
  bool extended;
};

// The key at a position, named as the W3C's KeyboardEvent.code names it ("KeyA", "Escape",
// "NumpadEnter" …); null for a name Windows has no key for. Each host maps its own key names to
// these.
const key_position *windows_key(const char *name);

// WM_KEYDOWN or WM_KEYUP (WM_SYSKEYDOWN or WM_SYSKEYUP with Alt or for F10); a key without a
// virtual-key code gives WM_NULL: nothing is posted for it.
input_message keyboard_message(const key_position &key, bool released, bool repeat, bool alt,
                               bool ctrl);

enum class mouse_button { left, right, middle };

// WM_LBUTTONDOWN and its kin; `buttons_held` is the MK_ state after the event, (x, y) the
// position in client coordinates.
input_message mouse_button_message(mouse_button button, bool pressed, WPARAM buttons_held, int x,
                                   int y);

} // namespace platform
