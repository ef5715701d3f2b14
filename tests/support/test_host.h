// The host the tests run the intro on: the virtual host, with everything the intro shows, says
// and plays kept for the test to look at.
#pragma once

#include "host/virtual/virtual_host.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct test_host_settings : platform::virtual_host_settings {
  bool record_sound = false;      // keep every mixed sample
  std::vector<int> capture_flips; // 1-based flips whose front buffer is kept whole
  bool observe_every_flip = true; // false: only captured flips are kept (long runs)
};

// FNV-1a, the hash of an observed frame's pixel bytes; `hash` carries it on from earlier bytes.
constexpr std::uint64_t frame_hash_start = 0xCBF29CE484222325ull;
std::uint64_t frame_hash(const std::uint8_t *bytes, std::size_t count,
                         std::uint64_t hash = frame_hash_start);

struct observed_frame {
  int flip = 0;
  std::uint32_t clock = 0;
  std::uint64_t hash = 0; // frame_hash of the 320×240 front buffer's pixel bytes, rows packed
  platform::pixel_layout layout = platform::pixel_layout::rgb888;
  std::vector<std::uint8_t> pixels; // only for captured flips: rows top first, tightly packed
};

struct observed_message_box {
  std::string caption;
  std::string text;
  bool cursor_visible = false; // at the moment the box showed
  bool display_taken = false;  // whether the display was still in exclusive use
};

struct test_host_observations {
  std::vector<observed_frame> frames;
  std::vector<observed_message_box> message_boxes;
  std::string debug_output;                // UTF-8
  std::vector<bool> cursor_changes;        // each visibility change, in order
  std::vector<std::string> display_events; // "take 320x240x24", "give back"
  std::vector<std::string> window_events;  // "create 1024x768", "destroy"
  int flips = 0;
  int peeks = 0;
  bool audio_open = false;
  std::int64_t mixed_frames = 0;
  std::vector<std::int16_t> sound; // interleaved stereo, when recorded
};

class test_host final : public platform::virtual_host {
public:
  explicit test_host(test_host_settings settings = {});

  const test_host_observations &observations() const { return observed_; }

  void take_display(int width, int height, int bpp) override;
  void give_display_back() override;
  void present(const platform::pixel_buffer &front) override;
  bool window_created(HWND window, int width, int height) override;
  void window_destroyed(HWND window) override;
  void before_peek_message() override;
  bool show_message_box(const char *caption, const char *text) override;
  void cursor_visibility_changed(bool visible) override;
  void debug_output(const char *utf8_text) override;
  bool open_audio(int rate, platform::audio_mix_callback mix, void *user) override;
  void close_audio() override;

private:
  void observe_mix(const std::int16_t *stereo, int frames);

  bool record_sound_;
  std::vector<int> capture_flips_;
  bool observe_every_flip_;
  test_host_observations observed_;
};

} // namespace test_support
