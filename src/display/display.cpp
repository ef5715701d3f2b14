#include "display/display.h"

#include "display/surfaces.h"
#include "shell/flags.h"

#include <ddraw.h>
#include <windows.h>

LPDIRECTDRAW g_ddraw = NULL;
LPDIRECTDRAW2 g_ddraw2 = NULL;
LPDIRECTDRAWSURFACE surf_primary = NULL;
LPDIRECTDRAWSURFACE surf_back = NULL;
DWORD g_color_key = 0;

namespace {
const DWORD screen_width = 320;
const DWORD screen_height = 240;

void release_surface(LPDIRECTDRAWSURFACE *surface) {
  if (*surface) {
    (*surface)->Release();
    *surface = NULL;
  }
}
} // namespace

HRESULT open_display(HWND window, const char **context) {
  HRESULT result = DirectDrawCreate(NULL, &g_ddraw, NULL);
  if (result != DD_OK) {
    *context = "Error: -> DirectDrawCreate <-\n";
    return result;
  }

  result = g_ddraw->SetCooperativeLevel(window, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT |
                                                    DDSCL_NOWINDOWCHANGES | DDSCL_EXCLUSIVE);
  if (result != DD_OK) {
    *context = "Error: -> SetCooperativeLevel <-\n";
    return result;
  }

  result = g_ddraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void **>(&g_ddraw2));
  if (result != DD_OK) {
    *context = "Error: -> QueryInterface <-\n";
    return result;
  }

  // Two rungs only: 24 bits, then 16. The 24-bit failure is dropped without a word.
  result = g_ddraw2->SetDisplayMode(screen_width, screen_height, 24, 0, 0);
  if (result != DD_OK) {
    g_mode24 = 0;
    result = g_ddraw2->SetDisplayMode(screen_width, screen_height, 16, 0, 0);
    if (result != DD_OK) {
      *context = "Error: -> SetDisplayMode <-\n";
      return result;
    }
  }

  DDSURFACEDESC primary_desc;
  ZeroMemory(&primary_desc, sizeof primary_desc);
  primary_desc.dwSize = sizeof primary_desc;
  primary_desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  primary_desc.dwBackBufferCount = 1;
  primary_desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  result = g_ddraw2->CreateSurface(&primary_desc, &surf_primary, NULL);
  if (result != DD_OK) {
    *context = "Error: -> CreateSurface (Primary) <-\n";
    return result;
  }

  DDPIXELFORMAT pixel_format;
  ZeroMemory(&pixel_format, sizeof pixel_format);
  pixel_format.dwSize = sizeof pixel_format;
  result = surf_primary->GetPixelFormat(&pixel_format);
  if (result != DD_OK) {
    *context = "Error: -> GetPixelFormat <-\n";
    return result;
  }
  g_color_key = pixel_format.dwGBitMask;

  DDSCAPS back_buffer_caps;
  back_buffer_caps.dwCaps = DDSCAPS_BACKBUFFER;
  result = surf_primary->GetAttachedSurface(&back_buffer_caps, &surf_back);
  if (result != DD_OK) {
    *context = "Error: -> GetAttachedSurface <-\n";
    return result;
  }
  return DD_OK;
}

void release_display() {
  // g_ddraw goes first while g_ddraw2 still holds the object.
  if (g_ddraw) {
    g_ddraw->Release();
    g_ddraw = NULL;
  }
  // Every surface is created through g_ddraw2: without it nothing else exists.
  if (!g_ddraw2)
    return;

  release_surface(&surf_primary);
  // The back buffer belongs to the primary's chain and went with it.
  surf_back = NULL;
  release_surface(&surf_background);
  release_surface(&surf_logo);
  release_surface(&surf_font_1);
  release_surface(&surf_font_2);
  release_surface(&surf_space_1);
  release_surface(&surf_space_2);
  release_surface(&surf_name);
  release_surface(&surf_fps);
  release_surface(&surf_label_24);
  release_surface(&surf_label_16);

  g_ddraw2->Release();
  g_ddraw2 = NULL;
}
