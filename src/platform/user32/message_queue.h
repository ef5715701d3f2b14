// The thread's message queue as USER32 keeps it: posted messages apart from the window system's
// input, and the quit request. Below both the message calls and the windows, which flush it.
#pragma once

#include <windows.h>

namespace platform {

// Windows keeps posted messages apart from the window system's input and hands out every
// posted message before any waiting input: a WM_CHAR that TranslateMessage posts is read before
// the next key.
enum class message_source { posted, input };

// Appends a message; false when the queue is full, as Windows refuses to post beyond its limit.
bool queue_message(message_source source, const MSG &message);
// The first message the filter lets through, posted before input, then WM_QUIT once nothing
// else waits; removed from the queue when `remove` is set. `thread_only` takes only messages
// posted to no window; otherwise a null `window` takes any window's.
bool take_queued_message(MSG *out, HWND window, bool thread_only, UINT first, UINT last,
                         bool remove);
// PostQuitMessage: WM_QUIT is made when nothing else is waiting.
void request_quit(int exit_code);

// Drops every queued message addressed to `window`, as DestroyWindow flushes them.
void discard_posted_messages(HWND window);
void reset_message_queue();

} // namespace platform
