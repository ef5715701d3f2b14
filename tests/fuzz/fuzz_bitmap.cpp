// libFuzzer: the bytes of a bitmap resource through LoadImageA, at the bitmap's own size and at
// twice the background's, as the intro loads its artwork, then copied into a 16-bit DIB's DC.
#include "user32/resources.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const platform::resource table[] = {{"BITMAP", "FUZZ", data, size}};
  platform::set_resources(table, 1);
  const int sizes[][2] = {{0, 0}, {640, 480}, {12, 17}};
  for (const auto &at : sizes) {
    HANDLE image = LoadImageA(GetModuleHandleA(nullptr), "FUZZ", IMAGE_BITMAP, at[0], at[1],
                              LR_CREATEDIBSECTION);
    if (!image)
      continue;
    HDC from = CreateCompatibleDC(nullptr);
    HDC to = CreateCompatibleDC(nullptr);
    HGDIOBJ previous = SelectObject(from, image);
    BitBlt(to, 0, 0, 320, 240, from, 0, 0, SRCCOPY);
    SelectObject(from, previous);
    DeleteDC(to);
    DeleteDC(from);
    DeleteObject(image);
  }
  platform::set_resources(nullptr, 0);
  return 0;
}
