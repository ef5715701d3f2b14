// GDI32: bitmap objects, memory device contexts, device contexts on DirectDraw surfaces, and
// BitBlt between them with conversion to the destination's pixel format.
#include "core/fault_plan.h"
#include "core/pixel_copy.h"
#include "gdi/device_context.h"
#include "gdi/dib_section.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace platform {
namespace {

struct bitmap_object {
  dib_section dib;
  HDC selected_into = nullptr;
  bool stock = false; // a memory DC's bitmap until another is selected; never deleted
};

struct device_context {
  bool on_surface = false;
  pixel_buffer surface_pixels; // on a surface: that surface's pixels
  HGDIOBJ selected = nullptr;  // in memory: the selected bitmap
};

std::map<HGDIOBJ, std::unique_ptr<bitmap_object>> g_bitmaps;
std::map<HDC, device_context> g_device_contexts;
std::uintptr_t g_last_handle = 0x1000;

// Handles are never reused, so a stale one is never mistaken for a live object.
template <typename handle> handle new_handle() {
  g_last_handle += 4;
  return reinterpret_cast<handle>(g_last_handle);
}

bitmap_object *bitmap_at(HGDIOBJ object) {
  auto found = g_bitmaps.find(object);
  return found == g_bitmaps.end() ? nullptr : found->second.get();
}

device_context *device_context_at(HDC dc) {
  auto found = g_device_contexts.find(dc);
  return found == g_device_contexts.end() ? nullptr : &found->second;
}

// Every memory DC starts with the one-pixel stock bitmap selected, as on Windows.
HGDIOBJ stock_bitmap() {
  static HGDIOBJ handle = [] {
    HGDIOBJ made = new_handle<HGDIOBJ>();
    auto bitmap = std::make_unique<bitmap_object>();
    bitmap->dib.width = 1;
    bitmap->dib.height = 1;
    bitmap->dib.bgr.assign(3, 0);
    bitmap->stock = true;
    g_bitmaps.emplace(made, std::move(bitmap));
    return made;
  }();
  return handle;
}

pixel_buffer pixels_of(const device_context &dc) {
  if (dc.on_surface)
    return dc.surface_pixels;
  dib_section &dib = bitmap_at(dc.selected)->dib;
  return {dib.bgr.data(), dib.width * 3, dib.width, dib.height, pixel_layout::rgb888};
}

// 24-bit B, G, R pixels into any layout, keeping each channel's top bits.
void convert_pixels(const pixel_buffer &dst, const pixel_buffer &src, const blit_area &area) {
  if (dst.layout == pixel_layout::rgb888) {
    copy_pixels(dst, src, area);
    return;
  }
  for (int row = 0; row < area.height; ++row) {
    const std::uint8_t *from =
        src.pixels + std::ptrdiff_t(area.src_y + row) * src.pitch + std::ptrdiff_t(area.src_x) * 3;
    std::uint8_t *to =
        dst.pixels + std::ptrdiff_t(area.dst_y + row) * dst.pitch + std::ptrdiff_t(area.dst_x) * 2;
    for (int i = 0; i < area.width; ++i, from += 3, to += 2) {
      const std::uint16_t value = std::uint16_t(encode_rgb(dst.layout, from[2], from[1], from[0]));
      std::memcpy(to, &value, 2);
    }
  }
}

} // namespace

HBITMAP create_dib_section_object(dib_section dib) {
  if (dib.width <= 0 || dib.height <= 0 ||
      dib.bgr.size() != std::size_t(dib.width) * std::size_t(dib.height) * 3)
    return nullptr;
  HBITMAP handle = new_handle<HBITMAP>();
  auto bitmap = std::make_unique<bitmap_object>();
  bitmap->dib = std::move(dib);
  g_bitmaps.emplace(handle, std::move(bitmap));
  return handle;
}

const dib_section *dib_section_of(HGDIOBJ object) {
  const bitmap_object *bitmap = bitmap_at(object);
  return bitmap ? &bitmap->dib : nullptr;
}

HDC create_surface_dc(const pixel_buffer &pixels) {
  HDC handle = new_handle<HDC>();
  device_context dc;
  dc.on_surface = true;
  dc.surface_pixels = pixels;
  g_device_contexts.emplace(handle, dc);
  return handle;
}

bool delete_surface_dc(HDC handle) {
  device_context *dc = device_context_at(handle);
  if (!dc || !dc->on_surface)
    return false;
  g_device_contexts.erase(handle);
  return true;
}

void reset_gdi_objects() {
  g_device_contexts.clear();
  std::erase_if(g_bitmaps, [](const auto &entry) { return !entry.second->stock; });
  for (auto &[handle, bitmap] : g_bitmaps)
    bitmap->selected_into = nullptr;
}

} // namespace platform

using namespace platform;

HDC WINAPI CreateCompatibleDC(HDC compatible_with) {
  if (compatible_with && !device_context_at(compatible_with))
    return nullptr;
  // Out of device contexts.
  if (fault_for_call("CreateCompatibleDC"))
    return nullptr;
  HDC handle = new_handle<HDC>();
  device_context dc;
  dc.selected = stock_bitmap();
  g_device_contexts.emplace(handle, dc);
  return handle;
}

HGDIOBJ WINAPI SelectObject(HDC handle, HGDIOBJ object) {
  device_context *dc = device_context_at(handle);
  bitmap_object *bitmap = bitmap_at(object);
  // Only memory DCs take bitmaps, and a bitmap is in one DC at a time.
  if (!dc || dc->on_surface || !bitmap)
    return nullptr;
  if (!bitmap->stock && bitmap->selected_into && bitmap->selected_into != handle)
    return nullptr;
  HGDIOBJ previous = dc->selected;
  bitmap_at(previous)->selected_into = nullptr;
  dc->selected = object;
  if (!bitmap->stock)
    bitmap->selected_into = handle;
  return previous;
}

BOOL WINAPI DeleteDC(HDC handle) {
  device_context *dc = device_context_at(handle);
  // A surface's DC goes back with IDirectDrawSurface::ReleaseDC.
  if (!dc || dc->on_surface)
    return FALSE;
  bitmap_at(dc->selected)->selected_into = nullptr;
  g_device_contexts.erase(handle);
  return TRUE;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  bitmap_object *bitmap = bitmap_at(object);
  if (!bitmap || bitmap->selected_into)
    return FALSE;
  if (!bitmap->stock)
    g_bitmaps.erase(object);
  return TRUE;
}

BOOL WINAPI BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int source_x,
                   int source_y, DWORD rop) {
  if (fault_for_call("BitBlt"))
    return FALSE;
  const device_context *to = device_context_at(dest);
  const device_context *from = device_context_at(source);
  if (!to || !from || rop != SRCCOPY || width < 0 || height < 0)
    return FALSE;
  const pixel_buffer dst = pixels_of(*to);
  const pixel_buffer src = pixels_of(*from);
  // Bitmaps are 24-bit; a 16-bit surface is no source.
  if (src.layout != pixel_layout::rgb888)
    return FALSE;
  // Clipped to both: what falls outside either side is left out.
  const long long skip_x = std::max({0LL, -(long long)x, -(long long)source_x});
  const long long skip_y = std::max({0LL, -(long long)y, -(long long)source_y});
  const long long right =
      std::min({(long long)x + width, (long long)dst.width, (long long)x - source_x + src.width});
  const long long bottom = std::min(
      {(long long)y + height, (long long)dst.height, (long long)y - source_y + src.height});
  const blit_area area{int(source_x + skip_x),
                       int(source_y + skip_y),
                       int(x + skip_x),
                       int(y + skip_y),
                       int(std::max(0LL, right - (x + skip_x))),
                       int(std::max(0LL, bottom - (y + skip_y)))};
  if (area.width > 0 && area.height > 0)
    convert_pixels(dst, src, area);
  return TRUE;
}
