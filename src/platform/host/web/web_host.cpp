#include "host/web/web_host.h"

#include "host/picture_place.h"
#include "host/pixel_conversion.h"
#include "host/vertical_blanks.h"
#include "host/web/opening_still.h"
#include "host/web/web_input.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

// The page's side of the host lives in web_host.js (the module's pre-js): `brevanticPage` for
// what the page does for its user, `brevanticTestHooks` for what tests and measurements read.

EM_ASYNC_JS(void, page_wait_for_start, (int sound_rate),
            { await brevanticPage.waitForStart(sound_rate); });
EM_ASYNC_JS(double, page_animation_frame, (), { return await brevanticPage.animationFrame(); });
EM_ASYNC_JS(void, page_yield, (), { await brevanticPage.yieldToBrowser(); });
EM_ASYNC_JS(void, page_hold, (int flip), { await brevanticTestHooks.hold(flip); });
EM_ASYNC_JS(void, page_wait_for_event, (), { await brevanticPage.waitForEvent(); });
EM_JS(void, page_show_frame, (const void *rgba, int width, int height),
      { brevanticPage.showFrame(rgba, width, height); });
EM_JS(void, page_clear_screen, (), { brevanticPage.clearScreen(); });
EM_JS(void, page_set_scaling, (int sharp), { brevanticPage.setScaling(!!sharp); });
EM_JS(void, page_note_flip, (int flip), { brevanticTestHooks.noteFlip(flip); });
EM_JS(int, page_take_event, (platform::page_event * event, char *code, int code_size),
      { return brevanticPage.takeEvent(event, code, code_size); });
// Unsigned 32-bit values arrive in JavaScript as signed numbers.
EM_JS(void, page_note_message, (int flip, unsigned message, unsigned wparam, unsigned lparam), {
  brevanticTestHooks.posted.push(
      {flip : flip, message : message >>> 0, wParam : wparam >>> 0, lParam : lparam >>> 0});
});
EM_JS(int, page_width, (), { return brevanticPage.screenWidth(); });
EM_JS(int, page_height, (), { return brevanticPage.screenHeight(); });
EM_JS(void, page_message_box, (const char *caption, const char *text),
      { brevanticPage.messageBox(UTF8ToString(caption), UTF8ToString(text)); });
EM_JS(void, page_cursor, (int visible), { brevanticPage.setCursorVisible(!!visible); });
EM_JS(void, page_debug_output, (const char *text),
      { brevanticPage.debugOutput(UTF8ToString(text)); });
EM_ASYNC_JS(int, page_open_audio, (int rate),
            { return (await brevanticPage.openAudio(rate)) ? 1 : 0; });
EM_JS(int, page_audio_queued, (), { return brevanticPage.audioQueued(); });
EM_JS(void, page_audio_push, (const std::int16_t *stereo, int frames),
      { brevanticPage.audioPush(HEAP16.subarray(stereo >> 1, (stereo >> 1) + frames * 2)); });
EM_JS(void, page_close_audio, (), { brevanticPage.closeAudio(); });
EM_JS(void, page_finish, (int exit_code, const char *log, int log_written),
      { brevanticPage.finish(exit_code, UTF8ToString(log), !!log_written); });

// The page asks where the picture lies (web_host.js's placePicture) of the one placement the SDL
// host and the capture's video take: x, y, width, height, block and whether it is filtered (0
// or 1), in that order, in a record that holds until the next call. An export of the module.
extern "C" EMSCRIPTEN_KEEPALIVE const int *
brevantic_place_picture(int sharp, int output_width, int output_height, int width, int height) {
  static int record[6];
  const platform::picture_place place =
      platform::place_picture(sharp ? platform::scaling_mode::sharp : platform::scaling_mode::whole,
                              output_width, output_height, width, height);
  const int fields[6] = {place.x,      place.y,     place.width,
                         place.height, place.block, place.filtered() ? 1 : 0};
  std::copy(fields, fields + 6, record);
  return record;
}

namespace platform {
namespace {

// Sound is mixed on the main thread after each frame, about 0.74 s ahead: a page's main thread
// can stall for a third of a second on a busy machine, and the worklet must not run dry then.
// Nothing waits on the queue, so its length only delays the end of the sound, never its start.
constexpr int audio_queue_target_frames = 32768;
constexpr int audio_block_frames = 1024;
// An animation frame this close before a blank shows that blank: the browser's frames and the
// emulated display's blanks rarely line up exactly.
constexpr double blank_slack_fraction = 0.5;

} // namespace

web_host::web_host(web_host_settings settings) : settings_(std::move(settings)) {
  if (settings_.virtual_clock)
    virtual_clock_.emplace(0, microseconds_per_blank(settings_.refresh_hz));
}

web_host::~web_host() { close_audio(); }

void web_host::wait_for_start() {
  page_set_scaling(settings_.scaling == scaling_mode::sharp ? 1 : 0);
  std::vector<std::uint8_t> still = opening_still_rgba();
  if (!still.empty())
    page_show_frame(still.data(), display_width, display_height);
  // The sound the starting gesture opens is at the rate the intro will ask for.
  page_wait_for_start(intro_sound_rate);
  blank_origin_ms_ = emscripten_get_now();
  last_blank_ = 0;
}

void web_host::finish(int exit_code, const std::string &log_text, bool log_written) {
  page_finish(exit_code, log_text.c_str(), log_written ? 1 : 0);
}

int web_host::desktop_width() { return page_width(); }
int web_host::desktop_height() { return page_height(); }

void web_host::take_display(int, int, int) { display_taken_ = true; }

void web_host::give_display_back() {
  display_taken_ = false;
  page_clear_screen();
}

// A page has no exclusive display to lose: a hidden tab only pauses the show.
bool web_host::display_lost() { return false; }

void web_host::wait_vertical_blank() {
  feed_audio();
  if (virtual_clock_) {
    // Virtual time needs no real waiting: the page only lets the browser run.
    virtual_clock_->wait_vertical_blank();
    page_yield();
    return;
  }
  // The first blank after the one shown last, and not one that has passed already; shown at the
  // browser's animation frame nearest to it.
  const blank_timeline blanks = refresh_timeline(settings_.refresh_hz);
  std::int64_t target =
      std::max(last_blank_ + 1,
               blanks.first_blank_from(nanoseconds_since(blank_origin_ms_, emscripten_get_now())));
  double slack = blank_slack_fraction * 1000.0 / settings_.refresh_hz;
  double due = blank_origin_ms_ + double(blanks.time_of(target)) / 1e6 - slack;
  double now = page_animation_frame();
  while (now < due)
    now = page_animation_frame();
  last_blank_ =
      std::max(target, blanks.first_blank_from(nanoseconds_since(blank_origin_ms_, now - slack)));
}

void web_host::present(const pixel_buffer &front) {
  ++flips_;
  rgba_.resize(std::size_t(front.width) * front.height);
  convert_to_rgba_bytes(front, rgba_.data());
  page_show_frame(rgba_.data(), front.width, front.height);
  page_note_flip(flips_);
  if (std::find(settings_.hold_at_flips.begin(), settings_.hold_at_flips.end(), flips_) !=
      settings_.hold_at_flips.end())
    page_hold(flips_);
  collect_events();
  feed_audio();
}

bool web_host::collect_events() {
  bool any = false;
  page_event event;
  char code[32];
  while (page_take_event(&event, code, sizeof code)) {
    input_message message = web_event_message(event, code, buttons_held_);
    if (message.message == WM_NULL)
      continue;
    post_input(message.message, message.wParam, message.lParam);
    page_note_message(flips_, message.message, unsigned(message.wParam), unsigned(message.lParam));
    any = true;
  }
  return any;
}

bool web_host::window_created(HWND window, int, int) {
  intro_window_ = window;
  return true;
}

void web_host::window_destroyed(HWND window) {
  if (window == intro_window_)
    intro_window_ = nullptr;
}

void web_host::before_peek_message() {}

bool web_host::wait_for_input() {
  if (!intro_window_)
    return false;
  while (!collect_events())
    page_wait_for_event();
  return true;
}

std::uint32_t web_host::milliseconds() {
  if (virtual_clock_)
    return virtual_clock_->read();
  // Milliseconds since the page began, in 32 bits that wrap, as timeGetTime counts from the
  // system's start.
  return std::uint32_t(std::uint64_t(emscripten_get_now()));
}

bool web_host::show_message_box(const char *caption, const char *text) {
  page_message_box(caption ? caption : "", text ? text : "");
  return true;
}

void web_host::cursor_visibility_changed(bool visible) { page_cursor(visible ? 1 : 0); }

void web_host::debug_output(const char *utf8_text) { page_debug_output(utf8_text); }

bool web_host::open_audio(int rate, audio_mix_callback mix, void *user) {
  close_audio();
  if (!mix || !page_open_audio(rate))
    return false;
  mix_ = mix;
  mix_user_ = user;
  return true;
}

// Mixing happens on the main thread between frames, so there is nothing to exclude.
void web_host::lock_audio() {}
void web_host::unlock_audio() {}

void web_host::close_audio() {
  if (!mix_)
    return;
  page_close_audio();
  mix_ = nullptr;
  mix_user_ = nullptr;
}

void web_host::feed_audio() {
  if (!mix_)
    return;
  int frames =
      audio_frames_to_mix(page_audio_queued(), audio_queue_target_frames, audio_block_frames);
  if (frames == 0)
    return;
  mix_buffer_.resize(std::size_t(frames) * 2);
  mix_(mix_user_, mix_buffer_.data(), frames);
  page_audio_push(mix_buffer_.data(), frames);
}

} // namespace platform
