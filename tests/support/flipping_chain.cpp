#include "support/flipping_chain.h"

#include <cstring>

HRESULT open_flipping_chain(HWND window, DWORD bpp, bool fall_back_to_16, flipping_chain &chain) {
  if (HRESULT result = DirectDrawCreate(nullptr, &chain.ddraw, nullptr))
    return result;
  if (HRESULT result = chain.ddraw->SetCooperativeLevel(
          window, DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_NOWINDOWCHANGES | DDSCL_EXCLUSIVE))
    return result;
  if (HRESULT result =
          chain.ddraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void **>(&chain.ddraw2)))
    return result;
  HRESULT mode = chain.ddraw2->SetDisplayMode(320, 240, bpp, 0, 0);
  if (mode != DD_OK && fall_back_to_16)
    mode = chain.ddraw2->SetDisplayMode(320, 240, 16, 0, 0);
  if (mode != DD_OK)
    return mode;
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.dwBackBufferCount = 1;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  if (HRESULT result = chain.ddraw2->CreateSurface(&desc, &chain.primary, nullptr))
    return result;
  DDPIXELFORMAT format;
  std::memset(&format, 0, sizeof format);
  format.dwSize = sizeof format;
  if (HRESULT result = chain.primary->GetPixelFormat(&format))
    return result;
  chain.green_mask = format.dwGBitMask;
  DDSCAPS caps = {DDSCAPS_BACKBUFFER};
  return chain.primary->GetAttachedSurface(&caps, &chain.back);
}
