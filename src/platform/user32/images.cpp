// LoadImageA, LoadIconA and LoadCursorA: bitmaps and icons from the executable's resources, and
// the system's standard icon and arrow.
#include "user32/images.h"

#include "core/fault_plan.h"
#include "kernel32/module.h"
#include "user32/resources.h"

#include <windows.h>

#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <utility>

namespace platform {
namespace {

constexpr std::size_t info_header_size = 40;
constexpr std::int64_t bytes_per_pixel = 3;
// GDI sizes a bitmap's pixels with a signed 32-bit count.
constexpr std::int64_t largest_bitmap_bytes = 0x7FFFFFFF;

std::uint16_t read_u16(const std::uint8_t *p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

std::uint32_t read_u32(const std::uint8_t *p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Rows of a DIB are padded to whole 32-bit words.
std::int64_t dib_row_stride(std::int64_t width) { return (width * bytes_per_pixel + 3) / 4 * 4; }

// Whether GDI can hold width×rows pixels; width and rows are at most 2^31, so once the stride is
// known to be small, the product cannot overflow.
bool fits_in_bitmap(std::int64_t width, std::int64_t rows) {
  std::int64_t stride = dib_row_stride(width);
  return stride <= largest_bitmap_bytes && stride * rows <= largest_bitmap_bytes;
}

// The standard icon and arrow, shared by every caller as Windows shares them.
HICON__ g_application_icon;
HICON__ g_arrow_cursor;
// One shared handle per icon resource.
std::map<const resource *, std::unique_ptr<HICON__>> g_resource_icons;

} // namespace

bool decode_packed_dib(const std::uint8_t *data, std::size_t size, dib_section &out) {
  if (!data || size < info_header_size)
    return false;
  std::uint32_t header_size = read_u32(data);
  auto width = static_cast<std::int32_t>(read_u32(data + 4));
  auto height = static_cast<std::int32_t>(read_u32(data + 8));
  std::uint16_t planes = read_u16(data + 12);
  std::uint16_t bit_count = read_u16(data + 14);
  std::uint32_t compression = read_u32(data + 16);
  std::uint32_t colours_used = read_u32(data + 32);
  if (header_size < info_header_size || header_size > size)
    return false;
  if (planes != 1 || bit_count != 24 || compression != BI_RGB)
    return false;
  if (width <= 0 || height == 0)
    return false;

  bool top_down = height < 0;
  std::int64_t rows = top_down ? -static_cast<std::int64_t>(height) : height;
  if (!fits_in_bitmap(width, rows))
    return false;
  std::int64_t stride = dib_row_stride(width);
  // 24-bit DIBs may carry a colour table as a hint for palette displays; the pixels follow it.
  std::uint64_t pixels_offset = header_size + static_cast<std::uint64_t>(colours_used) * 4;
  if (pixels_offset > size || static_cast<std::uint64_t>(stride * rows) > size - pixels_offset)
    return false;

  dib_section decoded;
  decoded.width = width;
  decoded.height = static_cast<int>(rows);
  std::size_t row_bytes = static_cast<std::size_t>(width) * bytes_per_pixel;
  decoded.bgr.resize(row_bytes * static_cast<std::size_t>(rows));
  const std::uint8_t *pixels = data + pixels_offset;
  for (std::int64_t row = 0; row < rows; ++row) {
    std::int64_t stored_row = top_down ? row : rows - 1 - row;
    std::memcpy(decoded.bgr.data() + row * row_bytes, pixels + stored_row * stride, row_bytes);
  }
  out = std::move(decoded);
  return true;
}

bool scale_dib(const dib_section &source, int width, int height, dib_section &out) {
  if (width <= 0 || height <= 0 || source.width <= 0 || source.height <= 0)
    return false;
  if (!fits_in_bitmap(width, height))
    return false;
  if (width == source.width && height == source.height) {
    out = source;
    return true;
  }

  std::size_t row_bytes = static_cast<std::size_t>(width) * bytes_per_pixel;
  std::size_t source_row_bytes = static_cast<std::size_t>(source.width) * bytes_per_pixel;
  std::vector<std::size_t> source_offsets(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x)
    source_offsets[x] =
        static_cast<std::size_t>(static_cast<std::int64_t>(x) * source.width / width) *
        bytes_per_pixel;

  dib_section scaled;
  scaled.width = width;
  scaled.height = height;
  scaled.bgr.resize(row_bytes * static_cast<std::size_t>(height));
  std::int64_t previous_source_row = -1;
  for (int y = 0; y < height; ++y) {
    std::uint8_t *target = scaled.bgr.data() + static_cast<std::size_t>(y) * row_bytes;
    std::int64_t source_row = static_cast<std::int64_t>(y) * source.height / height;
    if (source_row == previous_source_row) {
      std::memcpy(target, target - row_bytes, row_bytes); // a replicated row
      continue;
    }
    const std::uint8_t *from = source.bgr.data() + source_row * source_row_bytes;
    for (int x = 0; x < width; ++x) {
      const std::uint8_t *pixel = from + source_offsets[x];
      target[x * 3] = pixel[0];
      target[x * 3 + 1] = pixel[1];
      target[x * 3 + 2] = pixel[2];
    }
    previous_source_row = source_row;
  }
  out = std::move(scaled);
  return true;
}

} // namespace platform

using namespace platform;

HANDLE WINAPI LoadImageA(HINSTANCE hInst, LPCSTR name, UINT type, int cx, int cy, UINT fuLoad) {
  if (fault_for_call("LoadImageA") != 0)
    return nullptr;
  // Bitmaps come from the executable's resources by name; nothing else is built in.
  if (hInst != executable_module() || !name || IS_INTRESOURCE(name) || type != IMAGE_BITMAP)
    return nullptr;
  if ((fuLoad & ~static_cast<UINT>(LR_CREATEDIBSECTION)) != 0 || cx < 0 || cy < 0)
    return nullptr;
  const resource *found = find_resource("BITMAP", name);
  if (!found)
    return nullptr;
  try {
    dib_section decoded;
    if (!decode_packed_dib(found->data, found->size, decoded))
      return nullptr;
    int width = cx ? cx : decoded.width;
    int height = cy ? cy : decoded.height;
    if (width == decoded.width && height == decoded.height)
      return create_dib_section_object(std::move(decoded));
    dib_section scaled;
    if (!scale_dib(decoded, width, height, scaled))
      return nullptr;
    return create_dib_section_object(std::move(scaled));
  } catch (const std::bad_alloc &) {
    return nullptr; // out of memory, as Windows reports it
  }
}

HICON WINAPI LoadIconA(HINSTANCE hInstance, LPCSTR lpIconName) {
  if (!hInstance)
    return lpIconName == IDI_APPLICATION ? &g_application_icon : nullptr;
  if (hInstance != executable_module() || !lpIconName || IS_INTRESOURCE(lpIconName))
    return nullptr; // the executable holds icons by name only
  const resource *found = find_resource("ICON", lpIconName);
  if (!found)
    return nullptr;
  std::unique_ptr<HICON__> &icon = g_resource_icons[found];
  if (!icon)
    icon = std::make_unique<HICON__>();
  return icon.get();
}

HCURSOR WINAPI LoadCursorA(HINSTANCE hInstance, LPCSTR lpCursorName) {
  // The executable holds no cursors; the system offers the arrow.
  if (!hInstance && lpCursorName == IDC_ARROW)
    return &g_arrow_cursor;
  return nullptr;
}
