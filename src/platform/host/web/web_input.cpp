#include "host/web/web_input.h"

namespace platform {

input_message web_key_message(const char *code, char layout_character, bool released, bool repeat,
                              bool alt, bool ctrl) {
  const key_position *position = windows_key(code);
  if (!position)
    return {};
  key_position key = *position;
  // Windows derives the codes of letters and digits from the layout: the key that types "a" is
  // 'A' on any layout.
  if (layout_character >= 'a' && layout_character <= 'z')
    key.virtual_key = 'A' + (layout_character - 'a');
  else if ((layout_character >= 'A' && layout_character <= 'Z') ||
           (layout_character >= '0' && layout_character <= '9'))
    key.virtual_key = layout_character;
  return keyboard_message(key, released, repeat, alt, ctrl);
}

WPARAM web_button_flag(int dom_button) {
  switch (dom_button) {
  case 0:
    return MK_LBUTTON;
  case 1:
    return MK_MBUTTON;
  case 2:
    return MK_RBUTTON;
  }
  return 0;
}

input_message web_button_message(int dom_button, bool pressed, WPARAM buttons_held, int x, int y) {
  switch (dom_button) {
  case 0:
    return mouse_button_message(mouse_button::left, pressed, buttons_held, x, y);
  case 1:
    return mouse_button_message(mouse_button::middle, pressed, buttons_held, x, y);
  case 2:
    return mouse_button_message(mouse_button::right, pressed, buttons_held, x, y);
  }
  return {};
}

} // namespace platform
