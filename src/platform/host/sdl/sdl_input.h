// Window-system input as Windows delivers it: SDL's key and mouse events turned into the
// messages, virtual-key codes and lParam bits that USER32 posts.
#pragma once

#include "host/key_messages.h"

#include <SDL.h>
#include <windows.h>

namespace platform {

// The name of the key at `scancode` among the Windows keys (windows_key), null for a key
// Windows has none for.
const char *sdl_key_name(SDL_Scancode scancode);

// The virtual-key code of a key, 0 for keys that Windows has no code for. Letters and digits
// follow the keyboard layout (the key's symbol), every other key its position.
int virtual_key_of(const SDL_Keysym &key);

// WM_KEYDOWN or WM_KEYUP (WM_SYSKEYDOWN or WM_SYSKEYUP with Alt or for F10). Keys without a
// virtual-key code give WM_NULL: nothing is posted for them.
input_message key_message(const SDL_KeyboardEvent &event);

// The MK_ state of the buttons after `event`, from `buttons_held` before it.
WPARAM buttons_held_after(const SDL_MouseButtonEvent &event, WPARAM buttons_held);

// WM_LBUTTONDOWN and its kin for the left, right and middle buttons; WM_NULL for other buttons.
// `buttons_held` is the MK_ state after the event.
input_message button_message(const SDL_MouseButtonEvent &event, WPARAM buttons_held);

} // namespace platform
