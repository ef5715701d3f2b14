// A DirectDraw display on the test host, opened the way the intro opens it, with pixel access
// through Lock for checking what blits did.
#pragma once

#include "support/test_host.h"

#include <ddraw.h>

#include <cstdint>
#include <vector>

class test_display {
public:
  // Installs a test host with `settings` (its fault plan included) as the current host.
  explicit test_display(test_support::test_host_settings settings = {});
  // Releases whatever is still held and removes the host and its fault plan.
  ~test_display();
  test_display(const test_display &) = delete;
  test_display &operator=(const test_display &) = delete;

  // DirectDrawCreate, exclusive full-screen level, IDirectDraw2, the mode, the primary with
  // its back buffer and the colour key. Returns the first failing result, or DD_OK.
  HRESULT open(DWORD bpp = 24);

  // An offscreen surface, released with the display; null (and a test failure) if refused.
  IDirectDrawSurface *offscreen(DWORD width, DWORD height, bool keyed,
                                DWORD caps = DDSCAPS_OFFSCREENPLAIN);
  // Releases the DirectDraw interfaces the display still holds, as the intro's shutdown does.
  void release_directdraw();

  test_support::test_host host;
  IDirectDraw *ddraw = nullptr;
  IDirectDraw2 *ddraw2 = nullptr;
  IDirectDrawSurface *primary = nullptr;
  IDirectDrawSurface *back = nullptr;
  DWORD color_key = 0;
  std::vector<IDirectDrawSurface *> surfaces; // offscreen ones, released by the destructor
};

// Pixel values, row by row, read through Lock; empty when the surface cannot be locked.
std::vector<std::uint32_t> read_pixels(IDirectDrawSurface *surface);
std::uint32_t read_pixel(IDirectDrawSurface *surface, int x, int y);
// Writes pixel values row by row through Lock (the test's own artwork).
void write_pixels(IDirectDrawSurface *surface, const std::vector<std::uint32_t> &pixels);
// The surface's width and height from GetSurfaceDesc.
int surface_width(IDirectDrawSurface *surface);
int surface_height(IDirectDrawSurface *surface);
