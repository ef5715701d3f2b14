#include "host/test/test_host.h"

#include <cstdio>
#include <utility>

namespace platform {
namespace {

// The host whose settings the fault plan came from.
const test_host *g_fault_plan_owner = nullptr;

} // namespace

std::uint64_t frame_hash(const std::uint8_t *bytes, std::size_t count, std::uint64_t hash) {
  for (std::size_t i = 0; i < count; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001B3ull;
  }
  return hash;
}

test_host::test_host(test_host_settings settings)
    : settings_(std::move(settings)),
      clock_(settings_.clock_start, settings_.microseconds_per_vblank,
             settings_.microseconds_per_clock_read) {
  set_fault_plan(settings_.faults);
  g_fault_plan_owner = this;
}

test_host::~test_host() {
  // A newer host may have installed its own plan meanwhile: that one stays.
  if (g_fault_plan_owner == this) {
    set_fault_plan({});
    g_fault_plan_owner = nullptr;
  }
}

int test_host::desktop_width() { return settings_.desktop_width; }

int test_host::desktop_height() { return settings_.desktop_height; }

void test_host::take_display(int width, int height, int bpp) {
  display_taken_ = true;
  observed_.display_events.push_back("take " + std::to_string(width) + "x" +
                                     std::to_string(height) + "x" + std::to_string(bpp));
}

void test_host::give_display_back() {
  display_taken_ = false;
  observed_.display_events.push_back("give back");
}

bool test_host::display_lost() {
  return settings_.display_lost_at_flip > 0 &&
         observed_.flips + 1 >= settings_.display_lost_at_flip;
}

void test_host::wait_vertical_blank() {
  clock_.wait_vertical_blank();
  if (mix_) {
    std::int64_t frames = settings_.mix_frames_per_vblank;
    if (frames == 0)
      frames = std::int64_t(clock_.since_start() * 44100 / 1000000) - mixed_in_step_;
    mixed_in_step_ += frames;
    std::vector<std::int16_t> buffer(std::size_t(frames) * 2);
    mix_(mix_user_, buffer.data(), int(frames));
    observed_.mixed_frames += frames;
    if (settings_.record_sound)
      observed_.sound.insert(observed_.sound.end(), buffer.begin(), buffer.end());
    if (settings_.on_mix)
      settings_.on_mix(buffer.data(), int(frames));
  }
}

void test_host::present(const pixel_buffer &front) {
  observed_frame frame;
  frame.flip = ++observed_.flips;
  frame.clock = clock_.milliseconds_now();
  frame.layout = front.layout;
  std::size_t row_bytes = std::size_t(front.width) * bytes_per_pixel(front.layout);
  bool capture = false;
  for (int flip : settings_.capture_flips)
    capture = capture || flip == frame.flip;
  if (capture || settings_.observe_every_flip) {
    frame.hash = frame_hash_start;
    for (int y = 0; y < front.height; ++y) {
      const std::uint8_t *row = front.pixels + std::size_t(y) * front.pitch;
      frame.hash = frame_hash(row, row_bytes, frame.hash);
      if (capture)
        frame.pixels.insert(frame.pixels.end(), row, row + row_bytes);
    }
    observed_.frames.push_back(std::move(frame));
  }
  if (settings_.on_present)
    settings_.on_present(front, clock_.since_start());
  deliver_input(scripted_input::at_flip, observed_.flips);
}

bool test_host::window_created(HWND, int width, int height) {
  observed_.window_events.push_back("create " + std::to_string(width) + "x" +
                                    std::to_string(height));
  return true;
}

void test_host::window_destroyed(HWND) { observed_.window_events.push_back("destroy"); }

void test_host::before_peek_message() {
  ++observed_.peeks;
  deliver_input(scripted_input::at_peek, observed_.peeks);
}

std::uint32_t test_host::milliseconds() { return clock_.read(); }

bool test_host::show_message_box(const char *caption, const char *text) {
  observed_.message_boxes.push_back(
      {caption ? caption : "", text ? text : "", cursor_visible_, display_taken_});
  return true;
}

void test_host::cursor_visibility_changed(bool visible) {
  cursor_visible_ = visible;
  observed_.cursor_changes.push_back(visible);
}

void test_host::debug_output(const char *utf8_text) {
  observed_.debug_output += utf8_text;
  std::fputs(utf8_text, stderr);
}

bool test_host::open_audio(int rate, audio_mix_callback mix, void *user) {
  if (!settings_.sound_device || rate != 44100 || !mix)
    return false;
  mix_ = mix;
  mix_user_ = user;
  // In step with the clock, the sound starts now: the time before the open is not mixed.
  mixed_in_step_ = std::int64_t(clock_.since_start() * 44100 / 1000000);
  observed_.audio_open = true;
  return true;
}

// Mixing happens on the main thread at each vertical blank, so there is nothing to exclude.
void test_host::lock_audio() {}

void test_host::unlock_audio() {}

void test_host::close_audio() {
  mix_ = nullptr;
  mix_user_ = nullptr;
  observed_.audio_open = false;
}

void test_host::deliver_input(scripted_input::moment_kind moment, int index) {
  for (const scripted_input &input : settings_.input)
    if (input.moment == moment && input.index == index)
      post_input(input.message, input.wParam, input.lParam);
}

} // namespace platform
