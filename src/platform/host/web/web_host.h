// The browser host: the emulated 320×240 display drawn into the page's canvas, keys and clicks
// of the page as window messages, and the XM player's sound fed to an AudioWorklet. The intro's
// loop blocks as it does everywhere; Asyncify lets Flip and GetMessageA yield to the browser
// while they wait.
#pragma once

#include "host/host.h"
#include "host/virtual/virtual_clock.h"
#include "host/web/web_settings.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class web_host final : public host {
public:
  explicit web_host(web_host_settings settings);
  ~web_host() override;
  web_host(const web_host &) = delete;
  web_host &operator=(const web_host &) = delete;

  // Shows the end of the opening as a still, then waits, yielding to the browser, for the page's
  // first click, tap or key: browsers give sound only after one, and the intro starts with its
  // music.
  void wait_for_start();
  // The run is over: the page shows its end and the run log's text (or that none was written).
  void finish(int exit_code, const std::string &log_text, bool log_written);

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
  // Posts the page's pending key and mouse events as messages; false when there were none.
  bool collect_events();
  // Tops the page's sound queue up.
  void feed_audio();

  web_host_settings settings_;
  // The virtual host's clock and blanks, when the page runs on a virtual clock.
  std::optional<virtual_clock> virtual_clock_;
  double blank_origin_ms_ = 0;
  std::int64_t last_blank_ = 0;

  HWND intro_window_ = nullptr;
  bool display_taken_ = false;
  int flips_ = 0;
  WPARAM buttons_held_ = 0;
  std::vector<std::uint32_t> rgba_;

  audio_mix_callback mix_ = nullptr;
  void *mix_user_ = nullptr;
  std::vector<std::int16_t> mix_buffer_;
};

} // namespace platform
