#include "host/sdl/sdl_input.h"

#include <gtest/gtest.h>

namespace {

using platform::input_message;

struct key_case {
  const char *what;
  Uint32 type;
  SDL_Scancode scancode;
  SDL_Keycode sym;
  Uint16 mod;
  Uint8 repeat;
  UINT message;
  WPARAM virtual_key;
  DWORD lparam;
};

TEST(SdlInput, KeysBecomeWindowsKeyMessages) {
  const Uint32 down = SDL_KEYDOWN, up = SDL_KEYUP;
  const key_case cases[] = {
      {"Escape", down, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, 0, WM_KEYDOWN, VK_ESCAPE, 0x00010001},
      {"Escape released", up, SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, 0, 0, WM_KEYUP, VK_ESCAPE,
       0xC0010001},
      {"Space", down, SDL_SCANCODE_SPACE, SDLK_SPACE, 0, 0, WM_KEYDOWN, VK_SPACE, 0x00390001},
      {"Space repeated", down, SDL_SCANCODE_SPACE, SDLK_SPACE, 0, 1, WM_KEYDOWN, VK_SPACE,
       0x40390001},
      {"a", down, SDL_SCANCODE_A, SDLK_a, 0, 0, WM_KEYDOWN, 'A', 0x001E0001},
      {"a with Shift", down, SDL_SCANCODE_A, SDLK_a, KMOD_LSHIFT, 0, WM_KEYDOWN, 'A', 0x001E0001},
      {"a on a French layout", down, SDL_SCANCODE_Q, SDLK_a, 0, 0, WM_KEYDOWN, 'A', 0x00100001},
      {"7", down, SDL_SCANCODE_7, SDLK_7, 0, 0, WM_KEYDOWN, '7', 0x00080001},
      {"F5", down, SDL_SCANCODE_F5, SDLK_F5, 0, 0, WM_KEYDOWN, VK_F1 + 4, 0x003F0001},
      {"F12", down, SDL_SCANCODE_F12, SDLK_F12, 0, 0, WM_KEYDOWN, VK_F12, 0x00580001},
      {"F10 is a system key", down, SDL_SCANCODE_F10, SDLK_F10, 0, 0, WM_SYSKEYDOWN, VK_F10,
       0x00440001},
      {"Up is an extended key", down, SDL_SCANCODE_UP, SDLK_UP, 0, 0, WM_KEYDOWN, VK_UP,
       0x01480001},
      {"Return", down, SDL_SCANCODE_RETURN, SDLK_RETURN, 0, 0, WM_KEYDOWN, VK_RETURN, 0x001C0001},
      {"keypad Enter", down, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER, 0, 0, WM_KEYDOWN, VK_RETURN,
       0x011C0001},
      {"Alt", down, SDL_SCANCODE_LALT, SDLK_LALT, KMOD_LALT, 0, WM_SYSKEYDOWN, VK_MENU, 0x20380001},
      {"Alt released", up, SDL_SCANCODE_LALT, SDLK_LALT, 0, 0, WM_SYSKEYUP, VK_MENU, 0xC0380001},
      {"Alt+X", down, SDL_SCANCODE_X, SDLK_x, KMOD_LALT, 0, WM_SYSKEYDOWN, 'X', 0x202D0001},
      {"Ctrl+Alt+X", down, SDL_SCANCODE_X, SDLK_x, KMOD_LALT | KMOD_LCTRL, 0, WM_KEYDOWN, 'X',
       0x002D0001},
      {"right Ctrl", down, SDL_SCANCODE_RCTRL, SDLK_RCTRL, KMOD_RCTRL, 0, WM_KEYDOWN, VK_CONTROL,
       0x011D0001},
      {"a key Windows has no code for", down, SDL_SCANCODE_AUDIOPLAY, SDLK_AUDIOPLAY, 0, 0, WM_NULL,
       0, 0},
  };
  for (const key_case &c : cases) {
    SDL_KeyboardEvent event{};
    event.type = c.type;
    event.state = c.type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.repeat = c.repeat;
    event.keysym.scancode = c.scancode;
    event.keysym.sym = c.sym;
    event.keysym.mod = c.mod;
    input_message message = platform::key_message(event);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(message.message, c.message);
    EXPECT_EQ(message.wParam, c.virtual_key);
    EXPECT_EQ(DWORD(message.lParam), c.lparam);
  }
}

// Every key SDL names resolves to a Windows key: a name the table does not know would drop the
// key silently.
TEST(SdlInput, EveryMappedKeyIsAWindowsKey) {
  int mapped = 0;
  for (int scancode = 0; scancode < SDL_NUM_SCANCODES; ++scancode) {
    const char *name = platform::sdl_key_name(SDL_Scancode(scancode));
    if (!name)
      continue;
    ++mapped;
    EXPECT_NE(platform::windows_key(name), nullptr) << name;
  }
  EXPECT_GT(mapped, 0);
  EXPECT_STREQ(platform::sdl_key_name(SDL_SCANCODE_KP_ENTER), "NumpadEnter");
  EXPECT_EQ(platform::sdl_key_name(SDL_SCANCODE_AUDIOPLAY), nullptr);
}

struct button_case {
  Uint32 type;
  Uint8 button;
  WPARAM held;
  UINT message;
};

TEST(SdlInput, ButtonsBecomeMouseMessagesAtTheirPosition) {
  const button_case cases[] = {
      {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, MK_LBUTTON, WM_LBUTTONDOWN},
      {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 0, WM_LBUTTONUP},
      {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, MK_RBUTTON | MK_LBUTTON, WM_RBUTTONDOWN},
      {SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 0, WM_RBUTTONUP},
      {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, MK_MBUTTON, WM_MBUTTONDOWN},
      {SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 0, WM_MBUTTONUP},
      {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 0, WM_NULL},
  };
  for (const button_case &c : cases) {
    SDL_MouseButtonEvent event{};
    event.type = c.type;
    event.button = c.button;
    event.x = 1000;
    event.y = 700;
    input_message message = platform::button_message(event, c.held);
    SCOPED_TRACE(int(c.button));
    EXPECT_EQ(message.message, c.message);
    if (c.message != WM_NULL) {
      EXPECT_EQ(message.wParam, c.held);
      EXPECT_EQ(message.lParam, LPARAM((700 << 16) | 1000));
    }
  }
}

TEST(SdlInput, TheButtonsHeldFollowEachPressAndRelease) {
  struct held_case {
    Uint32 type;
    Uint8 button;
    WPARAM before, after;
  };
  const held_case cases[] = {
      {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 0, MK_LBUTTON},
      {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, MK_LBUTTON, MK_LBUTTON | MK_RBUTTON},
      {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, MK_LBUTTON | MK_RBUTTON, MK_RBUTTON},
      {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, MK_RBUTTON, MK_RBUTTON | MK_MBUTTON},
      {SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, MK_MBUTTON, 0},
      {SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 0, 0},
      {SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, MK_LBUTTON, MK_LBUTTON}, // no MK_ flag of its own
  };
  for (const held_case &c : cases) {
    SDL_MouseButtonEvent event{};
    event.type = c.type;
    event.button = c.button;
    EXPECT_EQ(platform::buttons_held_after(event, c.before), c.after)
        << int(c.button) << (c.type == SDL_MOUSEBUTTONDOWN ? " down" : " up");
  }
}

} // namespace
