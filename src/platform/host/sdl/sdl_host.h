// The SDL2 host: a real window, keyboard, mouse and sound. The emulated 320×240 display is shown
// centred on black, scaled by a whole multiple or sharp to the largest 4:3 (its settings say
// which), and keeps a refresh of its own.
#pragma once

#include "flip_pacing.h"
#include "frame_stats.h"
#include "host/host.h"
#include "host/picture_place.h"
#include "sdl_settings.h"
#include "sdl_sound.h"

#include <SDL.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The exit status of a process whose host cannot run (no display, no window); the intro's own
// results are 0 and 1.
constexpr int host_failure_status = 2;

class sdl_host final : public host {
public:
  explicit sdl_host(sdl_host_settings settings);
  ~sdl_host() override;
  sdl_host(const sdl_host &) = delete;
  sdl_host &operator=(const sdl_host &) = delete;

  // Opens SDL's video. False, with the reason in `error`, when there is no display to show a
  // window on: SDL found none, or fell back to a driver that shows nothing (offscreen, dummy)
  // that SDL_VIDEODRIVER does not name.
  bool start(std::string &error);
  // The icon resource (an .ico file) the window shows once it exists; the data must outlive
  // the host. Null for none.
  void set_window_icon(const unsigned char *ico, std::size_t size);

  // Full screen or a window; Alt+Enter switches between them.
  bool full_screen() const { return full_screen_; }
  void set_full_screen(bool full_screen);
  SDL_Window *window() const { return window_; }
  // Where the emulated display lands in the window's pixels.
  SDL_Rect display_area() const;

  // The refresh of the desktop's display the picture is on, in Hz, as the system says it; 0
  // when it says none.
  int display_refresh_hz() const;

  // Why the window could not be opened; empty while nothing failed.
  const std::string &window_failure() const { return window_failure_; }

  int desktop_width() override;
  int desktop_height() override;
  const display_offer &offer() const override { return settings_; }
  void take_display(int width, int height, int bpp) override;
  void give_display_back() override;
  bool display_lost() override;
  void wait_vertical_blank() override;
  void present(const pixel_buffer &front) override;
  bool window_created(HWND window, int width, int height) override;
  void window_destroyed(HWND window) override;
  void before_peek_message() override;
  bool wait_for_input() override;
  std::uint32_t milliseconds() override;
  bool show_message_box(const char *caption, const char *text) override;
  void cursor_visibility_changed(bool visible) override;
  void debug_output(const char *utf8_text) override;
  bool open_audio(int rate, audio_mix_callback mix, void *user) override;
  void lock_audio() override;
  void unlock_audio() override;
  void close_audio() override;

private:
  void apply_window_icon();
  bool update_texture(const pixel_buffer &front);
  // The flips' clock and the window's presenting, as the pacer meets them.
  class window_display;
  friend class window_display;
  picture_place picture() const;
  // The desktop's display the window is on, or the one the settings name before there is one.
  int shown_display() const;
  // Where the window goes and its size when it is no longer full screen.
  SDL_Rect windowed_area() const;
  SDL_Texture *enlarged_picture(const picture_place &place);
  // The picture drawn and presented at once, outside the flips' pacing (a redraw).
  void draw();
  // The picture drawn into the renderer's next frame, not yet presented.
  void draw_picture();
  // One round of window events; the window manager's close comes as a window event and a quit.
  struct event_batch {
    bool close_posted = false;
    bool redraw = false;
    bool focus_left = false; // the window's focus went and has not come back
  };
  void collect_events();
  void finish_batch(const event_batch &batch);
  void handle_event(const SDL_Event &event, event_batch &batch);
  void handle_window_event(const SDL_WindowEvent &event, event_batch &batch);
  void handle_key_event(const SDL_KeyboardEvent &key);
  void handle_button_event(const SDL_MouseButtonEvent &button);
  void post_close(event_batch &batch);
  // The window and its renderer for the intro's first window; false, with window_failure_ set
  // and nothing left open, when the window system refuses either.
  bool open_window(int width, int height);
  SDL_Window *open_own_window(int width, int height);
  void close_window();

  sdl_host_settings settings_;
  std::string window_failure_;
  bool video_started_ = false;
  int desktop_width_ = 0;
  int desktop_height_ = 0;
  flip_pacer pacer_;
  frame_stats frame_stats_;
  bool picture_held_ = false; // the last flip is not on the screen yet

  HWND intro_window_ = nullptr;
  SDL_Window *window_ = nullptr;
  SDL_Renderer *renderer_ = nullptr;
  SDL_Texture *texture_ = nullptr;
  std::vector<std::uint32_t> front_xrgb_; // the last frame as 0x00RRGGBB words
  SDL_Texture *enlarged_ = nullptr;       // the sharp picture at its own size
  bool enlarged_stale_ = true;            // made from an earlier frame

  const unsigned char *icon_ = nullptr;
  std::size_t icon_size_ = 0;

  bool full_screen_ = true;
  bool display_taken_ = false;
  int display_width_ = display_width; // the display's size, and so each flipped frame's
  int display_height_ = display_height;
  bool focused_ = false;
  bool lost_ = false;
  bool swallow_return_up_ = false;
  WPARAM buttons_held_ = 0;

  sdl_sound sound_;
};

} // namespace platform
