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

input_message web_event_message(const page_event &event, const char *code, WPARAM &buttons_held) {
  if (event.kind == page_event_key)
    return web_key_message(code, char(event.character), !event.pressed, event.repeat, event.alt,
                           event.ctrl);
  if (event.kind != page_event_button)
    return {};
  WPARAM flag = web_button_flag(event.button);
  buttons_held = event.pressed ? (buttons_held | flag) : (buttons_held & ~flag);
  return web_button_message(event.button, event.pressed, buttons_held, event.x, event.y);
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
