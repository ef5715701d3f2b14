// The error box that ends a failed set-up or opening sequence: the failed step and the DirectX
// error in words.
#pragma once

#include <windows.h>

// One row of the message table.
struct directx_error_message {
  HRESULT code;
  const char *message;
};

extern const directx_error_message directx_error_messages[];
extern const int directx_error_message_count;

// The message for a result: "None." for 0, the table's message for a listed code, else
// "Unknown DirectX-Errorcode".
const char *directx_error_text(HRESULT result);

// Shows the cursor, releases the display, shows the box owned by `window` and destroys the
// window. `context` names the failed step ("Error: -> " step " <-\n"). Always returns 0.
int report_directx_error(HWND window, HRESULT result, const char *context);
