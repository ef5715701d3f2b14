// The test host: everything virtual and deterministic. A virtual clock, scripted input, a fault
// plan, and observers for what the intro shows, says and plays.
#pragma once

#include "core/fault_plan.h"
#include "host/host.h"
#include "host/test/virtual_clock.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// A message the window system delivers to the intro's window, at a chosen point of the run.
struct scripted_input {
  enum moment_kind { at_flip, at_peek } moment = at_flip;
  int index = 1; // the 1-based flip (input arrives when that flip presents) or PeekMessageA call
                 // (input arrives just before that call looks at the queue)
  UINT message = WM_KEYDOWN;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
};

// The display's offer (offered_depths, layout16) comes first.
struct test_host_settings : display_offer {
  int desktop_width = 1024;
  int desktop_height = 768;
  std::uint32_t clock_start = 0;                 // timeGetTime's value at start
  std::uint32_t microseconds_per_vblank = 16667; // 60 Hz
  std::uint32_t microseconds_per_clock_read = default_microseconds_per_clock_read;
  int display_lost_at_flip = 0; // 0: never; else the display is lost from that flip
  bool sound_device = false;    // false: open_audio fails
  // Frames mixed at each vertical blank when sound runs; 0: in step with the clock, as many as
  // 44100 Hz gives for the time since the clock started, less those already mixed.
  int mix_frames_per_vblank = 735;
  bool record_sound = false;      // keep every mixed sample
  std::vector<int> capture_flips; // 1-based flips whose front buffer is kept whole
  bool observe_every_flip = true; // false: only captured flips are kept (long runs)
  // Called with every presented front buffer and the clock's microseconds since its start, and
  // with every mixed buffer (interleaved stereo): for observers that stream what they see.
  std::function<void(const pixel_buffer &front, std::uint64_t microseconds)> on_present;
  std::function<void(const std::int16_t *stereo, int frames)> on_mix;
  std::vector<scripted_input> input;
  std::vector<planned_fault> faults;
};

// FNV-1a, the hash of an observed frame's pixel bytes; `hash` carries it on from earlier bytes.
constexpr std::uint64_t frame_hash_start = 0xCBF29CE484222325ull;
std::uint64_t frame_hash(const std::uint8_t *bytes, std::size_t count,
                         std::uint64_t hash = frame_hash_start);

struct observed_frame {
  int flip = 0;
  std::uint32_t clock = 0;
  std::uint64_t hash = 0; // frame_hash of the 320×240 front buffer's pixel bytes, rows packed
  pixel_layout layout = pixel_layout::rgb888;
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

class test_host final : public host {
public:
  // Installs the settings' fault plan, which lasts as long as the host or until another host
  // installs its own.
  explicit test_host(test_host_settings settings);
  ~test_host() override;
  test_host(const test_host &) = delete;
  test_host &operator=(const test_host &) = delete;

  const test_host_observations &observations() const { return observed_; }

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
  std::uint32_t milliseconds() override;
  bool show_message_box(const char *caption, const char *text) override;
  void cursor_visibility_changed(bool visible) override;
  void debug_output(const char *utf8_text) override;
  bool open_audio(int rate, audio_mix_callback mix, void *user) override;
  void lock_audio() override;
  void unlock_audio() override;
  void close_audio() override;

private:
  void deliver_input(scripted_input::moment_kind moment, int index);

  test_host_settings settings_;
  test_host_observations observed_;
  virtual_clock clock_;
  bool display_taken_ = false;
  bool cursor_visible_ = true;
  audio_mix_callback mix_ = nullptr;
  void *mix_user_ = nullptr;
  std::int64_t mixed_in_step_ = 0; // frames of the clock's time mixed or passed before the open
};

} // namespace platform
