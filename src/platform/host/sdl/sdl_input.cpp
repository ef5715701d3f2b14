#include "sdl_input.h"

#include <iterator>

namespace platform {
namespace {

// The name of each key SDL reports by position.
struct key_name {
  SDL_Scancode scancode;
  const char *name;
};

const key_name key_names[] = {
    {SDL_SCANCODE_ESCAPE, "Escape"},
    {SDL_SCANCODE_SPACE, "Space"},
    {SDL_SCANCODE_RETURN, "Enter"},
    {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},
    {SDL_SCANCODE_BACKSPACE, "Backspace"},
    {SDL_SCANCODE_TAB, "Tab"},
    {SDL_SCANCODE_A, "KeyA"},
    {SDL_SCANCODE_B, "KeyB"},
    {SDL_SCANCODE_C, "KeyC"},
    {SDL_SCANCODE_D, "KeyD"},
    {SDL_SCANCODE_E, "KeyE"},
    {SDL_SCANCODE_F, "KeyF"},
    {SDL_SCANCODE_G, "KeyG"},
    {SDL_SCANCODE_H, "KeyH"},
    {SDL_SCANCODE_I, "KeyI"},
    {SDL_SCANCODE_J, "KeyJ"},
    {SDL_SCANCODE_K, "KeyK"},
    {SDL_SCANCODE_L, "KeyL"},
    {SDL_SCANCODE_M, "KeyM"},
    {SDL_SCANCODE_N, "KeyN"},
    {SDL_SCANCODE_O, "KeyO"},
    {SDL_SCANCODE_P, "KeyP"},
    {SDL_SCANCODE_Q, "KeyQ"},
    {SDL_SCANCODE_R, "KeyR"},
    {SDL_SCANCODE_S, "KeyS"},
    {SDL_SCANCODE_T, "KeyT"},
    {SDL_SCANCODE_U, "KeyU"},
    {SDL_SCANCODE_V, "KeyV"},
    {SDL_SCANCODE_W, "KeyW"},
    {SDL_SCANCODE_X, "KeyX"},
    {SDL_SCANCODE_Y, "KeyY"},
    {SDL_SCANCODE_Z, "KeyZ"},
    {SDL_SCANCODE_1, "Digit1"},
    {SDL_SCANCODE_2, "Digit2"},
    {SDL_SCANCODE_3, "Digit3"},
    {SDL_SCANCODE_4, "Digit4"},
    {SDL_SCANCODE_5, "Digit5"},
    {SDL_SCANCODE_6, "Digit6"},
    {SDL_SCANCODE_7, "Digit7"},
    {SDL_SCANCODE_8, "Digit8"},
    {SDL_SCANCODE_9, "Digit9"},
    {SDL_SCANCODE_0, "Digit0"},
    {SDL_SCANCODE_MINUS, "Minus"},
    {SDL_SCANCODE_EQUALS, "Equal"},
    {SDL_SCANCODE_LEFTBRACKET, "BracketLeft"},
    {SDL_SCANCODE_RIGHTBRACKET, "BracketRight"},
    {SDL_SCANCODE_SEMICOLON, "Semicolon"},
    {SDL_SCANCODE_APOSTROPHE, "Quote"},
    {SDL_SCANCODE_GRAVE, "Backquote"},
    {SDL_SCANCODE_BACKSLASH, "Backslash"},
    {SDL_SCANCODE_COMMA, "Comma"},
    {SDL_SCANCODE_PERIOD, "Period"},
    {SDL_SCANCODE_SLASH, "Slash"},
    {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"},
    {SDL_SCANCODE_F1, "F1"},
    {SDL_SCANCODE_F2, "F2"},
    {SDL_SCANCODE_F3, "F3"},
    {SDL_SCANCODE_F4, "F4"},
    {SDL_SCANCODE_F5, "F5"},
    {SDL_SCANCODE_F6, "F6"},
    {SDL_SCANCODE_F7, "F7"},
    {SDL_SCANCODE_F8, "F8"},
    {SDL_SCANCODE_F9, "F9"},
    {SDL_SCANCODE_F10, "F10"},
    {SDL_SCANCODE_F11, "F11"},
    {SDL_SCANCODE_F12, "F12"},
    {SDL_SCANCODE_UP, "ArrowUp"},
    {SDL_SCANCODE_DOWN, "ArrowDown"},
    {SDL_SCANCODE_LEFT, "ArrowLeft"},
    {SDL_SCANCODE_RIGHT, "ArrowRight"},
    {SDL_SCANCODE_INSERT, "Insert"},
    {SDL_SCANCODE_DELETE, "Delete"},
    {SDL_SCANCODE_HOME, "Home"},
    {SDL_SCANCODE_END, "End"},
    {SDL_SCANCODE_PAGEUP, "PageUp"},
    {SDL_SCANCODE_PAGEDOWN, "PageDown"},
    {SDL_SCANCODE_LSHIFT, "ShiftLeft"},
    {SDL_SCANCODE_RSHIFT, "ShiftRight"},
    {SDL_SCANCODE_LCTRL, "ControlLeft"},
    {SDL_SCANCODE_RCTRL, "ControlRight"},
    {SDL_SCANCODE_LALT, "AltLeft"},
    {SDL_SCANCODE_RALT, "AltRight"},
    {SDL_SCANCODE_LGUI, "MetaLeft"},
    {SDL_SCANCODE_RGUI, "MetaRight"},
    {SDL_SCANCODE_APPLICATION, "ContextMenu"},
    {SDL_SCANCODE_CAPSLOCK, "CapsLock"},
    {SDL_SCANCODE_NUMLOCKCLEAR, "NumLock"},
    {SDL_SCANCODE_SCROLLLOCK, "ScrollLock"},
    {SDL_SCANCODE_PAUSE, "Pause"},
    {SDL_SCANCODE_PRINTSCREEN, "PrintScreen"},
    {SDL_SCANCODE_KP_0, "Numpad0"},
    {SDL_SCANCODE_KP_1, "Numpad1"},
    {SDL_SCANCODE_KP_2, "Numpad2"},
    {SDL_SCANCODE_KP_3, "Numpad3"},
    {SDL_SCANCODE_KP_4, "Numpad4"},
    {SDL_SCANCODE_KP_5, "Numpad5"},
    {SDL_SCANCODE_KP_6, "Numpad6"},
    {SDL_SCANCODE_KP_7, "Numpad7"},
    {SDL_SCANCODE_KP_8, "Numpad8"},
    {SDL_SCANCODE_KP_9, "Numpad9"},
    {SDL_SCANCODE_KP_PERIOD, "NumpadDecimal"},
    {SDL_SCANCODE_KP_MULTIPLY, "NumpadMultiply"},
    {SDL_SCANCODE_KP_PLUS, "NumpadAdd"},
    {SDL_SCANCODE_KP_MINUS, "NumpadSubtract"},
    {SDL_SCANCODE_KP_DIVIDE, "NumpadDivide"},
};

const key_position *position_of(SDL_Scancode scancode) {
  return windows_key(sdl_key_name(scancode));
}

} // namespace

const char *sdl_key_name(SDL_Scancode scancode) {
  for (const key_name &key : key_names)
    if (key.scancode == scancode)
      return key.name;
  return nullptr;
}

int virtual_key_of(const SDL_Keysym &key) {
  // Windows derives the codes of letters and digits from the layout: the key that types "a"
  // is 'A' on any layout.
  if (key.sym >= SDLK_a && key.sym <= SDLK_z)
    return 'A' + (key.sym - SDLK_a);
  if (key.sym >= SDLK_0 && key.sym <= SDLK_9)
    return '0' + (key.sym - SDLK_0);
  const key_position *position = position_of(key.scancode);
  return position ? position->virtual_key : 0;
}

input_message key_message(const SDL_KeyboardEvent &event) {
  const key_position *position = position_of(event.keysym.scancode);
  if (!position)
    return {};
  key_position key = *position;
  key.virtual_key = virtual_key_of(event.keysym);
  return keyboard_message(key, event.type == SDL_KEYUP, event.repeat != 0,
                          (event.keysym.mod & KMOD_ALT) != 0, (event.keysym.mod & KMOD_CTRL) != 0);
}

WPARAM buttons_held_after(const SDL_MouseButtonEvent &event, WPARAM buttons_held) {
  WPARAM flag = 0;
  switch (event.button) {
  case SDL_BUTTON_LEFT:
    flag = MK_LBUTTON;
    break;
  case SDL_BUTTON_RIGHT:
    flag = MK_RBUTTON;
    break;
  case SDL_BUTTON_MIDDLE:
    flag = MK_MBUTTON;
    break;
  }
  return event.type == SDL_MOUSEBUTTONDOWN ? buttons_held | flag : buttons_held & ~flag;
}

input_message button_message(const SDL_MouseButtonEvent &event, WPARAM buttons_held) {
  mouse_button button;
  switch (event.button) {
  case SDL_BUTTON_LEFT:
    button = mouse_button::left;
    break;
  case SDL_BUTTON_RIGHT:
    button = mouse_button::right;
    break;
  case SDL_BUTTON_MIDDLE:
    button = mouse_button::middle;
    break;
  default:
    return {};
  }
  return mouse_button_message(button, event.type == SDL_MOUSEBUTTONDOWN, buttons_held, event.x,
                              event.y);
}

} // namespace platform
