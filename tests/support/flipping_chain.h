// Opening the display the way the intro does, for tests and benchmarks that draw through it.
#pragma once

#include <ddraw.h>

struct flipping_chain {
  IDirectDraw *ddraw = nullptr;
  IDirectDraw2 *ddraw2 = nullptr;
  IDirectDrawSurface *primary = nullptr;
  IDirectDrawSurface *back = nullptr;
  DWORD green_mask = 0;
};

// DirectDrawCreate, the exclusive full-screen level for `window`, IDirectDraw2, 320×240 at `bpp`
// (at 24 falling back to 16 bits when `fall_back_to_16`), the primary with its back buffer, and
// the primary's green mask. Returns the first failing result, or DD_OK; whatever was made is in
// `chain` for the caller to release.
HRESULT open_flipping_chain(HWND window, DWORD bpp, bool fall_back_to_16, flipping_chain &chain);
