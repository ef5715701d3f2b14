/*
 * Runs DirectDraw against a test host and lets tests handle surface pixels as plain integers.
 * Construction resets the DirectDraw and GDI state and installs the host; open() then fills in the
 * interfaces and colour key that offscreen() depends on. The pixel helpers work on any surface
 * through Lock, taking pitch and depth from the description it returns. Teardown goes from
 * surfaces to interfaces to host.
 */
#include "support/test_display.h"

#include "support/flipping_chain.h"

#include "ddraw/display_state.h"
#include "gdi/device_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>

namespace {

HWND test_window() { return reinterpret_cast<HWND>(std::uintptr_t(0x4711)); }

// On DD_OK the surface stays locked and the caller must Unlock it; on any other result the
// description must not be used for pixel access.
DDSURFACEDESC locked(IDirectDrawSurface *surface, HRESULT &result) {
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  result = surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
  return desc;
}

} // namespace

test_display::test_display(test_support::test_host_settings settings) : host(std::move(settings)) {
  platform::reset_directdraw();
  platform::reset_gdi_objects();
  platform::set_current_host(&host);
}

// The host goes last, so it is still current while the Release calls run.
test_display::~test_display() {
  for (IDirectDrawSurface *surface : surfaces)
    surface->Release();
  if (primary)
    primary->Release();
  release_directdraw();
  platform::set_current_host(nullptr);
}

void test_display::release_directdraw() {
  if (ddraw)
    ddraw->Release();
  if (ddraw2)
    ddraw2->Release();
  // Nulling both pointers lets a test call this early: the destructor calls it again and then
  // finds nothing to release.
  ddraw = nullptr;
  ddraw2 = nullptr;
}

HRESULT test_display::open(DWORD bpp) {
  flipping_chain chain;
  HRESULT result = open_flipping_chain(test_window(), bpp, false, chain);
  // Copied even when opening failed, so that interfaces and a primary the chain does hold are
  // still released by the destructor.
  ddraw = chain.ddraw;
  ddraw2 = chain.ddraw2;
  primary = chain.primary;
  back = chain.back;
  color_key = chain.green_mask;
  return result;
}

IDirectDrawSurface *test_display::offscreen(DWORD width, DWORD height, bool keyed, DWORD caps) {
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  // The key values below are filled in regardless; without DDSD_CKSRCBLT DirectDraw ignores them.
  // Equal low and high values make the key a single colour.
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | (keyed ? DDSD_CKSRCBLT : 0);
  desc.dwWidth = width;
  desc.dwHeight = height;
  desc.ddsCaps.dwCaps = caps;
  desc.ddckCKSrcBlt.dwColorSpaceLowValue = color_key;
  desc.ddckCKSrcBlt.dwColorSpaceHighValue = color_key;
  IDirectDrawSurface *surface = nullptr;
  HRESULT result = ddraw2->CreateSurface(&desc, &surface, nullptr);
  EXPECT_EQ(result, DD_OK) << "CreateSurface " << width << "x" << height;
  if (surface)
    surfaces.push_back(surface);
  return surface;
}

std::vector<std::uint32_t> read_pixels(IDirectDrawSurface *surface) {
  HRESULT result;
  DDSURFACEDESC desc = locked(surface, result);
  std::vector<std::uint32_t> pixels;
  if (result != DD_OK)
    return pixels;
  const int bytes = int(desc.ddpfPixelFormat.dwRGBBitCount / 8);
  const auto *base = static_cast<const std::uint8_t *>(desc.lpSurface);
  for (DWORD y = 0; y < desc.dwHeight; ++y)
    for (DWORD x = 0; x < desc.dwWidth; ++x) {
      // The lowest address gives the lowest byte: 10 20 30 (hex) in a 24-bit surface reads as
      // 0x302010. Rows start lPitch bytes apart, so padding at a row's end never reaches the
      // result.
      std::uint32_t value = 0;
      for (int b = 0; b < bytes; ++b)
        value |= std::uint32_t(base[y * desc.lPitch + x * bytes + b]) << (8 * b);
      pixels.push_back(value);
    }
  surface->Unlock(nullptr);
  return pixels;
}

// The coordinates must lie inside the surface, as they are not checked. A failed lock gives
// 0xDEADBEEF, which no surface of 24 bits or fewer can hold as a pixel.
std::uint32_t read_pixel(IDirectDrawSurface *surface, int x, int y) {
  HRESULT result;
  DDSURFACEDESC desc = locked(surface, result);
  if (result != DD_OK)
    return 0xDEADBEEF;
  const int bytes = int(desc.ddpfPixelFormat.dwRGBBitCount / 8);
  const auto *at = static_cast<const std::uint8_t *>(desc.lpSurface) + y * desc.lPitch + x * bytes;
  std::uint32_t value = 0;
  for (int b = 0; b < bytes; ++b)
    value |= std::uint32_t(at[b]) << (8 * b);
  surface->Unlock(nullptr);
  return value;
}

// Expects exactly width times height values. Bits above the surface's depth are dropped:
// 0x12345678 at 24 bits is stored as 78 56 34. A failed assertion returns from this function
// alone, so the calling test carries on.
void write_pixels(IDirectDrawSurface *surface, const std::vector<std::uint32_t> &pixels) {
  HRESULT result;
  DDSURFACEDESC desc = locked(surface, result);
  ASSERT_EQ(result, DD_OK);
  ASSERT_EQ(pixels.size(), std::size_t(desc.dwWidth) * desc.dwHeight);
  const int bytes = int(desc.ddpfPixelFormat.dwRGBBitCount / 8);
  auto *base = static_cast<std::uint8_t *>(desc.lpSurface);
  for (DWORD y = 0; y < desc.dwHeight; ++y)
    for (DWORD x = 0; x < desc.dwWidth; ++x)
      for (int b = 0; b < bytes; ++b)
        base[y * desc.lPitch + x * bytes + b] =
            std::uint8_t(pixels[y * desc.dwWidth + x] >> (8 * b));
  surface->Unlock(nullptr);
}

static DDSURFACEDESC described(IDirectDrawSurface *surface) {
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  EXPECT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
  return desc;
}

int surface_width(IDirectDrawSurface *surface) { return int(described(surface).dwWidth); }

int surface_height(IDirectDrawSurface *surface) { return int(described(surface).dwHeight); }
