// Browser input as Windows delivers it: the page's key and mouse events turned into the same
// messages, virtual-key codes and lParam bits as the SDL host posts.
#pragma once

#include "host/key_messages.h"

#include <cstddef>
#include <cstdint>

namespace platform {

// One key or mouse-button event of the page, as web_host.js writes it into the module's memory:
// 32-bit fields at the offsets `page_event_fields` lists, under the names the script uses.
struct page_event {
  std::int32_t kind;      // page_event_key or page_event_button
  std::int32_t pressed;   // 1 down, 0 up
  std::int32_t repeat;    // 1 for a held key's repeat
  std::int32_t alt;       // 1 with Alt held
  std::int32_t ctrl;      // 1 with Ctrl held
  std::int32_t character; // for letters and digits the character the layout types there, else 0
  std::int32_t button;    // MouseEvent.button
  std::int32_t x;         // the pointer in the intro's window
  std::int32_t y;
};
enum page_event_kind { page_event_key = 1, page_event_button = 2 };

struct page_event_field {
  const char *name;
  std::size_t offset;
};
inline constexpr page_event_field page_event_fields[] = {
    {"kind", offsetof(page_event, kind)},     {"pressed", offsetof(page_event, pressed)},
    {"repeat", offsetof(page_event, repeat)}, {"alt", offsetof(page_event, alt)},
    {"ctrl", offsetof(page_event, ctrl)},     {"character", offsetof(page_event, character)},
    {"button", offsetof(page_event, button)}, {"x", offsetof(page_event, x)},
    {"y", offsetof(page_event, y)},
};

// The window message of a page event whose key has the position `code` (KeyboardEvent.code);
// `buttons_held`, the MK_ state, follows the buttons. WM_NULL for what Windows has no message for.
input_message web_event_message(const page_event &event, const char *code, WPARAM &buttons_held);

// A key event of the page: its position (KeyboardEvent.code, "KeyA", "Escape" …) and, for letters
// and digits, the character the keyboard layout types there (0 otherwise). WM_NULL for keys
// Windows has no code for.
input_message web_key_message(const char *code, char layout_character, bool released, bool repeat,
                              bool alt, bool ctrl);

// A mouse button of the page (MouseEvent.button: 0 left, 1 middle, 2 right) pressed or released
// at (x, y) of the intro's window; WM_NULL for other buttons. `buttons_held` is the MK_ state
// after the event.
input_message web_button_message(int dom_button, bool pressed, WPARAM buttons_held, int x, int y);

// The MK_ flag of a page's mouse button, 0 for other buttons.
WPARAM web_button_flag(int dom_button);

} // namespace platform
