// Browser input as Windows delivers it: the page's key and mouse events turned into the same
// messages, virtual-key codes and lParam bits as the SDL host posts.
#pragma once

#include "host/key_messages.h"

namespace platform {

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
