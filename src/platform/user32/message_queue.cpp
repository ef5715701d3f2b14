#include "user32/message_queue.h"

#include "user32/window_system.h"

#include <mmsystem.h>

#include <cstddef>
#include <deque>

namespace platform {
namespace {

// Windows refuses to post beyond this many waiting messages, so a stalled reader cannot make the
// queue grow without end.
constexpr std::size_t posted_message_limit = 10000;

std::deque<MSG> g_posted;
std::deque<MSG> g_input;
bool g_quit_requested = false;
int g_quit_exit_code = 0;

bool passes_filter(const MSG &message, HWND window, bool thread_only, UINT first, UINT last) {
  if (thread_only ? message.hwnd != nullptr : window && message.hwnd != window)
    return false;
  return (first == 0 && last == 0) || (message.message >= first && message.message <= last);
}

bool take_from(std::deque<MSG> &queue, MSG *out, HWND window, bool thread_only, UINT first,
               UINT last, bool remove) {
  for (auto queued = queue.begin(); queued != queue.end(); ++queued) {
    if (!passes_filter(*queued, window, thread_only, first, last))
      continue;
    *out = *queued;
    if (remove)
      queue.erase(queued);
    return true;
  }
  return false;
}

} // namespace

bool queue_message(message_source source, const MSG &message) {
  if (g_posted.size() + g_input.size() >= posted_message_limit)
    return false;
  (source == message_source::posted ? g_posted : g_input).push_back(message);
  return true;
}

bool take_queued_message(MSG *out, HWND window, bool thread_only, UINT first, UINT last,
                         bool remove) {
  if (take_from(g_posted, out, window, thread_only, first, last, remove) ||
      take_from(g_input, out, window, thread_only, first, last, remove))
    return true;
  if (!g_quit_requested)
    return false;
  *out = {nullptr, WM_QUIT,       static_cast<WPARAM>(g_quit_exit_code),
          0,       timeGetTime(), cursor_position()};
  if (remove)
    g_quit_requested = false;
  return true;
}

void request_quit(int exit_code) {
  g_quit_requested = true;
  g_quit_exit_code = exit_code;
}

void discard_posted_messages(HWND window) {
  auto for_window = [window](const MSG &message) { return message.hwnd == window; };
  std::erase_if(g_posted, for_window);
  std::erase_if(g_input, for_window);
}

void reset_message_queue() {
  g_posted.clear();
  g_input.clear();
  g_quit_requested = false;
  g_quit_exit_code = 0;
}

} // namespace platform
