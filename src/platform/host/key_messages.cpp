#include "host/key_messages.h"

namespace platform {
namespace {

// lParam of a key message: repeat count 1, scan code, extended flag, context code (Alt held),
// previous key state, transition state.
LPARAM key_lparam(const key_position &key, bool alt_context, bool was_down, bool released) {
  DWORD bits = 1u | (DWORD(key.scan_code) << 16);
  if (key.extended)
    bits |= 1u << 24;
  if (alt_context)
    bits |= 1u << 29;
  if (was_down)
    bits |= 1u << 30;
  if (released)
    bits |= 1u << 31;
  return LPARAM(bits);
}

} // namespace

input_message keyboard_message(const key_position &key, bool released, bool repeat, bool alt,
                               bool ctrl) {
  if (key.virtual_key == 0)
    return {};
  // Alt itself, F10, and keys pressed while Alt is held (without Ctrl) are system keys.
  bool system = key.virtual_key == VK_MENU || key.virtual_key == VK_F10 || (alt && !ctrl);
  input_message result;
  if (system)
    result.message = released ? WM_SYSKEYUP : WM_SYSKEYDOWN;
  else
    result.message = released ? WM_KEYUP : WM_KEYDOWN;
  result.wParam = WPARAM(key.virtual_key);
  bool was_down = released || repeat;
  result.lParam = key_lparam(key, system && (alt || (key.virtual_key == VK_MENU && !released)),
                             was_down, released);
  return result;
}

input_message mouse_button_message(mouse_button button, bool pressed, WPARAM buttons_held, int x,
                                   int y) {
  input_message result;
  switch (button) {
  case mouse_button::left:
    result.message = pressed ? WM_LBUTTONDOWN : WM_LBUTTONUP;
    break;
  case mouse_button::right:
    result.message = pressed ? WM_RBUTTONDOWN : WM_RBUTTONUP;
    break;
  case mouse_button::middle:
    result.message = pressed ? WM_MBUTTONDOWN : WM_MBUTTONUP;
    break;
  }
  result.wParam = buttons_held;
  // MAKELPARAM(x, y): client coordinates, each a 16-bit field.
  result.lParam = LPARAM(DWORD(x & 0xFFFF) | (DWORD(y & 0xFFFF) << 16));
  return result;
}

} // namespace platform
