#include "display/artwork.h"

#include "display/surfaces.h"

#include <ddraw.h>
#include <windows.h>

namespace {
struct artwork_load {
  LPDIRECTDRAWSURFACE *surface;
  const char *resource_name;
  const char *context;
};

// The loads in order. "42" in the 24-bit label's context is how the step has always been named.
const artwork_load artwork_loads[] = {
    {&surf_background, "BACKGROUND", "Error: -> Bitmap Background <-\n"},
    {&surf_logo, "LOGO", "Error: -> Bitmap Logo <-\n"},
    {&surf_name, "NAME", "Error: -> Bitmap Name <-\n"},
    {&surf_font_1, "F12X17_01", "Error: -> Bitmap Scroller 1 <-\n"},
    {&surf_font_2, "F12X17_02", "Error: -> Bitmap Scroller 2 <-\n"},
    {&surf_fps, "FPS", "Error: -> Bitmap FPS <-\n"},
    {&surf_label_24, "3224BPP", "Error: -> Bitmap 320*240*42 BPP <-\n"},
    {&surf_label_16, "3216BPP", "Error: -> Bitmap 320*240*16 BPP <-\n"},
};
} // namespace

int load_bitmap_to_surface(LPDIRECTDRAWSURFACE surface, const char *name) {
  DDSURFACEDESC desc;
  ZeroMemory(&desc, sizeof desc);
  desc.dwSize = sizeof desc;
  if (FAILED(surface->GetSurfaceDesc(&desc)))
    return 0;
  const int width = static_cast<int>(desc.dwWidth);
  const int height = static_cast<int>(desc.dwHeight);

  // Loaded at the surface's size: the 320x240 background becomes 640x480 in 2x2 blocks.
  HBITMAP bitmap = static_cast<HBITMAP>(
      LoadImageA(GetModuleHandleA(NULL), name, IMAGE_BITMAP, width, height, LR_CREATEDIBSECTION));
  if (!bitmap) {
    OutputDebugStringA("Bilddatei nicht gefunden.\n");
    return 0;
  }

  HDC memory_dc = CreateCompatibleDC(NULL);
  SelectObject(memory_dc, bitmap);

  int loaded = 0;
  HDC surface_dc = NULL;
  if (FAILED(surface->GetDC(&surface_dc))) {
    surface_dc = NULL;
    // The debug texts are in the Windows ANSI code page: 0xE4 is "a" with diaeresis.
    OutputDebugStringA("Kein Ger\xe4tekontext!\n");
  } else if (!BitBlt(surface_dc, 0, 0, width, height, memory_dc, 0, 0, SRCCOPY)) {
    OutputDebugStringA("Fehler bei BitBlt.\n");
  } else {
    loaded = 1;
  }

  if (surface_dc)
    surface->ReleaseDC(surface_dc);
  // The bitmap is still selected into the memory DC when the DC goes; it is deleted right after.
  if (memory_dc)
    DeleteDC(memory_dc);
  DeleteObject(bitmap);
  return loaded;
}

int load_artwork(const char **context) {
  for (const artwork_load &load : artwork_loads) {
    if (!load_bitmap_to_surface(*load.surface, load.resource_name)) {
      *context = load.context;
      return 0;
    }
  }
  return 1;
}
