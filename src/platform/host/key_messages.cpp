#include "host/key_messages.h"

#include <cstring>

namespace platform {
namespace {

struct named_key {
  const char *name;
  key_position position;
};

// Every key of a PC keyboard Windows has a virtual-key code for, by its KeyboardEvent.code name.
const named_key windows_keys[] = {
    {"Escape", {VK_ESCAPE, 0x01, false}},
    {"Space", {VK_SPACE, 0x39, false}},
    {"Enter", {VK_RETURN, 0x1C, false}},
    {"NumpadEnter", {VK_RETURN, 0x1C, true}},
    {"Backspace", {VK_BACK, 0x0E, false}},
    {"Tab", {VK_TAB, 0x0F, false}},
    {"KeyA", {'A', 0x1E, false}},
    {"KeyB", {'B', 0x30, false}},
    {"KeyC", {'C', 0x2E, false}},
    {"KeyD", {'D', 0x20, false}},
    {"KeyE", {'E', 0x12, false}},
    {"KeyF", {'F', 0x21, false}},
    {"KeyG", {'G', 0x22, false}},
    {"KeyH", {'H', 0x23, false}},
    {"KeyI", {'I', 0x17, false}},
    {"KeyJ", {'J', 0x24, false}},
    {"KeyK", {'K', 0x25, false}},
    {"KeyL", {'L', 0x26, false}},
    {"KeyM", {'M', 0x32, false}},
    {"KeyN", {'N', 0x31, false}},
    {"KeyO", {'O', 0x18, false}},
    {"KeyP", {'P', 0x19, false}},
    {"KeyQ", {'Q', 0x10, false}},
    {"KeyR", {'R', 0x13, false}},
    {"KeyS", {'S', 0x1F, false}},
    {"KeyT", {'T', 0x14, false}},
    {"KeyU", {'U', 0x16, false}},
    {"KeyV", {'V', 0x2F, false}},
    {"KeyW", {'W', 0x11, false}},
    {"KeyX", {'X', 0x2D, false}},
    {"KeyY", {'Y', 0x15, false}},
    {"KeyZ", {'Z', 0x2C, false}},
    {"Digit1", {'1', 0x02, false}},
    {"Digit2", {'2', 0x03, false}},
    {"Digit3", {'3', 0x04, false}},
    {"Digit4", {'4', 0x05, false}},
    {"Digit5", {'5', 0x06, false}},
    {"Digit6", {'6', 0x07, false}},
    {"Digit7", {'7', 0x08, false}},
    {"Digit8", {'8', 0x09, false}},
    {"Digit9", {'9', 0x0A, false}},
    {"Digit0", {'0', 0x0B, false}},
    {"Minus", {VK_OEM_MINUS, 0x0C, false}},
    {"Equal", {VK_OEM_PLUS, 0x0D, false}},
    {"BracketLeft", {VK_OEM_4, 0x1A, false}},
    {"BracketRight", {VK_OEM_6, 0x1B, false}},
    {"Semicolon", {VK_OEM_1, 0x27, false}},
    {"Quote", {VK_OEM_7, 0x28, false}},
    {"Backquote", {VK_OEM_3, 0x29, false}},
    {"Backslash", {VK_OEM_5, 0x2B, false}},
    {"Comma", {VK_OEM_COMMA, 0x33, false}},
    {"Period", {VK_OEM_PERIOD, 0x34, false}},
    {"Slash", {VK_OEM_2, 0x35, false}},
    {"IntlBackslash", {VK_OEM_102, 0x56, false}},
    {"F1", {VK_F1, 0x3B, false}},
    {"F2", {VK_F1 + 1, 0x3C, false}},
    {"F3", {VK_F1 + 2, 0x3D, false}},
    {"F4", {VK_F1 + 3, 0x3E, false}},
    {"F5", {VK_F1 + 4, 0x3F, false}},
    {"F6", {VK_F1 + 5, 0x40, false}},
    {"F7", {VK_F1 + 6, 0x41, false}},
    {"F8", {VK_F1 + 7, 0x42, false}},
    {"F9", {VK_F1 + 8, 0x43, false}},
    {"F10", {VK_F1 + 9, 0x44, false}},
    {"F11", {VK_F1 + 10, 0x57, false}},
    {"F12", {VK_F12, 0x58, false}},
    {"ArrowUp", {VK_UP, 0x48, true}},
    {"ArrowDown", {VK_DOWN, 0x50, true}},
    {"ArrowLeft", {VK_LEFT, 0x4B, true}},
    {"ArrowRight", {VK_RIGHT, 0x4D, true}},
    {"Insert", {VK_INSERT, 0x52, true}},
    {"Delete", {VK_DELETE, 0x53, true}},
    {"Home", {VK_HOME, 0x47, true}},
    {"End", {VK_END, 0x4F, true}},
    {"PageUp", {VK_PRIOR, 0x49, true}},
    {"PageDown", {VK_NEXT, 0x51, true}},
    {"ShiftLeft", {VK_SHIFT, 0x2A, false}},
    {"ShiftRight", {VK_SHIFT, 0x36, false}},
    {"ControlLeft", {VK_CONTROL, 0x1D, false}},
    {"ControlRight", {VK_CONTROL, 0x1D, true}},
    {"AltLeft", {VK_MENU, 0x38, false}},
    {"AltRight", {VK_MENU, 0x38, true}},
    {"MetaLeft", {VK_LWIN, 0x5B, true}},
    {"MetaRight", {VK_RWIN, 0x5C, true}},
    {"ContextMenu", {VK_APPS, 0x5D, true}},
    {"CapsLock", {VK_CAPITAL, 0x3A, false}},
    {"NumLock", {VK_NUMLOCK, 0x45, true}},
    {"ScrollLock", {VK_SCROLL, 0x46, false}},
    {"Pause", {VK_PAUSE, 0x45, false}},
    {"PrintScreen", {VK_SNAPSHOT, 0x37, true}},
    {"Numpad0", {VK_NUMPAD0, 0x52, false}},
    {"Numpad1", {VK_NUMPAD0 + 1, 0x4F, false}},
    {"Numpad2", {VK_NUMPAD0 + 2, 0x50, false}},
    {"Numpad3", {VK_NUMPAD0 + 3, 0x51, false}},
    {"Numpad4", {VK_NUMPAD0 + 4, 0x4B, false}},
    {"Numpad5", {VK_NUMPAD0 + 5, 0x4C, false}},
    {"Numpad6", {VK_NUMPAD0 + 6, 0x4D, false}},
    {"Numpad7", {VK_NUMPAD0 + 7, 0x47, false}},
    {"Numpad8", {VK_NUMPAD0 + 8, 0x48, false}},
    {"Numpad9", {VK_NUMPAD0 + 9, 0x49, false}},
    {"NumpadDecimal", {VK_DECIMAL, 0x53, false}},
    {"NumpadMultiply", {VK_MULTIPLY, 0x37, false}},
    {"NumpadAdd", {VK_ADD, 0x4E, false}},
    {"NumpadSubtract", {VK_SUBTRACT, 0x4A, false}},
    {"NumpadDivide", {VK_DIVIDE, 0x35, true}},
};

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

const key_position *windows_key(const char *name) {
  if (!name)
    return nullptr;
  for (const named_key &key : windows_keys)
    if (std::strcmp(key.name, name) == 0)
      return &key.position;
  return nullptr;
}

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
