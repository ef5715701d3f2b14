#include "host/virtual/virtual_host.h"

#include <cstdio>
#include <utility>

namespace platform {
namespace {

// The host whose settings the fault plan came from.
const virtual_host *g_fault_plan_owner = nullptr;

} // namespace

virtual_host::virtual_host(virtual_host_settings settings)
    : settings_(std::move(settings)),
      clock_(settings_.clock_start, settings_.microseconds_per_vblank,
             settings_.microseconds_per_clock_read) {
  set_fault_plan(settings_.faults);
  g_fault_plan_owner = this;
}

virtual_host::~virtual_host() {
  // A newer host may have installed its own plan meanwhile: that one stays.
  if (g_fault_plan_owner == this) {
    set_fault_plan({});
    g_fault_plan_owner = nullptr;
  }
}

int virtual_host::desktop_width() { return settings_.desktop_width; }

int virtual_host::desktop_height() { return settings_.desktop_height; }

void virtual_host::take_display(int, int, int) { display_taken_ = true; }

void virtual_host::give_display_back() { display_taken_ = false; }

bool virtual_host::display_lost() {
  return settings_.display_lost_at_flip > 0 && flips_ + 1 >= settings_.display_lost_at_flip;
}

void virtual_host::wait_vertical_blank() {
  clock_.wait_vertical_blank();
  if (!mix_)
    return;
  std::int64_t frames = 0;
  switch (settings_.mixing) {
  case sound_mixing::one_blank:
    frames = (std::int64_t(settings_.microseconds_per_vblank) * rate_ + 500000) / 1000000;
    break;
  case sound_mixing::in_step:
    frames = sound_frames_in(clock_.since_start(), rate_) - mixed_in_step_;
    break;
  case sound_mixing::fixed_frames:
    frames = settings_.mix_frames_per_vblank;
    break;
  }
  mixed_in_step_ += frames;
  std::vector<std::int16_t> buffer(std::size_t(frames) * 2);
  mix_(mix_user_, buffer.data(), int(frames));
  if (settings_.on_mix)
    settings_.on_mix(buffer.data(), int(frames));
}

void virtual_host::present(const pixel_buffer &front) {
  ++flips_;
  if (settings_.on_present)
    settings_.on_present(front, clock_.since_start());
  deliver_input(scripted_input::at_flip, flips_);
}

bool virtual_host::window_created(HWND, int, int) { return true; }

void virtual_host::window_destroyed(HWND) {}

void virtual_host::before_peek_message() {
  ++peeks_;
  deliver_input(scripted_input::at_peek, peeks_);
}

std::uint32_t virtual_host::milliseconds() { return clock_.read(); }

bool virtual_host::show_message_box(const char *caption, const char *text) {
  if (settings_.on_message_box)
    settings_.on_message_box(caption ? caption : "", text ? text : "");
  return true;
}

void virtual_host::cursor_visibility_changed(bool visible) { cursor_visible_ = visible; }

void virtual_host::debug_output(const char *utf8_text) { std::fputs(utf8_text, stderr); }

bool virtual_host::open_audio(int rate, audio_mix_callback mix, void *user) {
  if (!settings_.sound_device || rate <= 0 || !mix)
    return false;
  mix_ = mix;
  mix_user_ = user;
  rate_ = rate;
  // In step with the clock, the sound starts now: the time before the open is not mixed.
  mixed_in_step_ = sound_frames_in(clock_.since_start(), rate_);
  return true;
}

// Mixing happens on the main thread at each vertical blank, so there is nothing to exclude.
void virtual_host::lock_audio() {}

void virtual_host::unlock_audio() {}

void virtual_host::close_audio() {
  mix_ = nullptr;
  mix_user_ = nullptr;
}

void virtual_host::deliver_input(scripted_input::moment_kind moment, int index) {
  for (const scripted_input &input : settings_.input)
    if (input.moment == moment && input.index == index)
      post_input(input.message, input.wParam, input.lParam);
}

} // namespace platform
