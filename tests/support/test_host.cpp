/*
 * Records what the program under test does to its host, and passes each call on to the virtual
 * host so behaviour stays the same. The overrides append to one shared set of observations, some
 * before forwarding and some after, which decides what state an entry reflects. Sound takes
 * another path: a callback wrapped around the test's own is put into the settings before the base
 * is built.
 */
#include "support/test_host.h"

#include <functional>
#include <utility>

namespace test_support {
namespace {

// The virtual host's settings, with the test host's observer of the sound ahead of the test's own.
platform::virtual_host_settings
observed_settings(test_host_settings settings,
                  std::function<void(const std::int16_t *, int)> observe_mix) {
  // Keeps just the virtual host's part of the settings; the constructor reads the test host's
  // additions itself.
  platform::virtual_host_settings virtual_settings = std::move(settings);
  // The captures are initialised before the assignment, so the test's own callback is moved out
  // before this one replaces it. It may be empty, hence the check before calling it.
  virtual_settings.on_mix = [observe_mix = std::move(observe_mix),
                             then = std::move(virtual_settings.on_mix)](const std::int16_t *stereo,
                                                                        int frames) {
    observe_mix(stereo, frames);
    if (then)
      then(stereo, frames);
  };
  return virtual_settings;
}

} // namespace

// Passing one call's result to the next equals hashing the joined bytes at once; a count of zero
// returns the hash unchanged. The product wraps at 64 bits.
std::uint64_t frame_hash(const std::uint8_t *bytes, std::size_t count, std::uint64_t hash) {
  for (std::size_t i = 0; i < count; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001B3ull;
  }
  return hash;
}

// The settings are copied into the base, so capture_flips is still intact when moved afterwards.
// The callback holds `this` before observed_ exists and must not run until construction is done.
test_host::test_host(test_host_settings settings)
    : virtual_host(
          observed_settings(settings, [this](const std::int16_t *stereo,
                                             int frames) { observe_mix(stereo, frames); })),
      record_sound_(settings.record_sound), capture_flips_(std::move(settings.capture_flips)),
      observe_every_flip_(settings.observe_every_flip) {}

void test_host::take_display(int width, int height, int bpp) {
  virtual_host::take_display(width, height, bpp);
  observed_.display_events.push_back("take " + std::to_string(width) + "x" +
                                     std::to_string(height) + "x" + std::to_string(bpp));
}

void test_host::give_display_back() {
  virtual_host::give_display_back();
  observed_.display_events.push_back("give back");
}

// A frame is one left and right pair, so 512 frames append 1024 samples. The frame count grows
// even when samples are not kept.
void test_host::observe_mix(const std::int16_t *stereo, int frames) {
  observed_.mixed_frames += frames;
  if (record_sound_)
    observed_.sound.insert(observed_.sound.end(), stereo, stereo + std::size_t(frames) * 2);
}

void test_host::present(const platform::pixel_buffer &front) {
  observed_frame frame;
  // Counted before any filtering, so numbering starts at 1 and includes flips that are not kept.
  // With observe_every_flip off, find a frame by its flip, not by its index.
  frame.flip = ++observed_.flips;
  frame.clock = milliseconds_now();
  frame.layout = front.layout;
  std::size_t row_bytes = std::size_t(front.width) * bytes_per_pixel(front.layout);
  bool capture = false;
  for (int flip : capture_flips_)
    capture = capture || flip == frame.flip;
  if (capture || observe_every_flip_) {
    frame.hash = frame_hash_start;
    for (int y = 0; y < front.height; ++y) {
      // Steps by pitch but hashes row_bytes, leaving padding out: with 960 pixel bytes and a pitch
      // of 1024, the last 64 are skipped. Equal pictures thus hash alike whatever their pitch.
      const std::uint8_t *row = front.pixels + std::size_t(y) * front.pitch;
      frame.hash = frame_hash(row, row_bytes, frame.hash);
      if (capture)
        frame.pixels.insert(frame.pixels.end(), row, row + row_bytes);
    }
    observed_.frames.push_back(std::move(frame));
  }
  virtual_host::present(front);
}

bool test_host::window_created(HWND window, int width, int height) {
  // Noted before the base answers, so a creation it refuses is listed too.
  observed_.window_events.push_back("create " + std::to_string(width) + "x" +
                                    std::to_string(height));
  return virtual_host::window_created(window, width, height);
}

void test_host::window_destroyed(HWND window) {
  observed_.window_events.push_back("destroy");
  virtual_host::window_destroyed(window);
}

void test_host::before_peek_message() {
  ++observed_.peeks;
  virtual_host::before_peek_message();
}

bool test_host::show_message_box(const char *caption, const char *text) {
  // Cursor and display state are read before the base handles the box. Null strings become empty
  // ones, since std::string cannot be built from null.
  observed_.message_boxes.push_back(
      {caption ? caption : "", text ? text : "", cursor_visible(), display_taken()});
  return virtual_host::show_message_box(caption, text);
}

void test_host::cursor_visibility_changed(bool visible) {
  virtual_host::cursor_visibility_changed(visible);
  observed_.cursor_changes.push_back(visible);
}

void test_host::debug_output(const char *utf8_text) {
  observed_.debug_output += utf8_text;
  virtual_host::debug_output(utf8_text);
}

bool test_host::open_audio(int rate, platform::audio_mix_callback mix, void *user) {
  bool opened = virtual_host::open_audio(rate, mix, user);
  // Holds the base's answer, so a refused open leaves it false.
  observed_.audio_open = opened;
  return opened;
}

void test_host::close_audio() {
  virtual_host::close_audio();
  observed_.audio_open = false;
}

} // namespace test_support
