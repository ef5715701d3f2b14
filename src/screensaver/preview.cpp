#include "screensaver/preview.h"

#include "shared/opening_still.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace screensaver {
namespace {

const char preview_class_name[] = "Brevantic Intro Preview";

// The still, composed once when the preview's window is made.
std::vector<std::uint32_t> still;
int still_width = 0;
int still_height = 0;

// A bitmap resource of this program as 24-bit rows, top first, the way GDI hands them out.
bool load_bitmap(HINSTANCE instance, const char *name, still_picture &picture) {
  HBITMAP bitmap =
      static_cast<HBITMAP>(LoadImageA(instance, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  BITMAP size;
  if (!bitmap || !GetObjectA(bitmap, sizeof size, &size)) {
    if (bitmap)
      DeleteObject(bitmap);
    return false;
  }
  BITMAPINFO info = {};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size.bmWidth;
  info.bmiHeader.biHeight = -size.bmHeight; // top row first
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  int stride = (size.bmWidth * 3 + 3) / 4 * 4;
  std::vector<std::uint8_t> rows(std::size_t(stride) * size.bmHeight);
  HDC screen = GetDC(NULL);
  int read = GetDIBits(screen, bitmap, 0, UINT(size.bmHeight), rows.data(), &info, DIB_RGB_COLORS);
  ReleaseDC(NULL, screen);
  DeleteObject(bitmap);
  if (read != size.bmHeight)
    return false;
  picture.width = size.bmWidth;
  picture.height = size.bmHeight;
  picture.bgr.resize(std::size_t(size.bmWidth) * size.bmHeight * 3);
  for (int y = 0; y < size.bmHeight; ++y)
    std::copy_n(&rows[std::size_t(y) * stride], std::size_t(size.bmWidth) * 3,
                &picture.bgr[std::size_t(y) * size.bmWidth * 3]);
  return true;
}

// The still scaled to the whole client area; black where it could not be composed.
void paint_still(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT area;
  GetClientRect(window, &area);
  if (still.empty()) {
    FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  } else {
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = still_width;
    info.bmiHeader.biHeight = -still_height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // The preview is smaller than the still: averaging keeps the thin lines of the logo.
    SetStretchBltMode(dc, HALFTONE);
    SetBrushOrgEx(dc, 0, 0, NULL);
    StretchDIBits(dc, 0, 0, area.right, area.bottom, 0, 0, still_width, still_height, still.data(),
                  &info, DIB_RGB_COLORS, SRCCOPY);
  }
  EndPaint(window, &paint);
}

LRESULT CALLBACK preview_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
  case WM_PAINT:
    paint_still(window);
    return 0;
  case WM_DESTROY:
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

} // namespace

int show_preview(HINSTANCE instance, HWND parent) {
  if (!parent)
    return 1;
  still = compose_opening_still(
      [instance](const char *name, still_picture &picture) {
        return load_bitmap(instance, name, picture);
      },
      still_width, still_height);

  WNDCLASSA window_class = {};
  window_class.lpfnWndProc = preview_proc;
  window_class.hInstance = instance;
  window_class.hCursor = LoadCursorA(NULL, IDC_ARROW);
  window_class.lpszClassName = preview_class_name;
  RegisterClassA(&window_class);
  RECT area;
  GetClientRect(parent, &area);
  HWND child = CreateWindowExA(0, preview_class_name, preview_class_name, WS_CHILD | WS_VISIBLE, 0,
                               0, area.right, area.bottom, parent, NULL, instance, NULL);
  if (!child)
    return 1;
  MSG message;
  while (GetMessageA(&message, NULL, 0, 0) > 0)
    DispatchMessageA(&message);
  return 0;
}

} // namespace screensaver
