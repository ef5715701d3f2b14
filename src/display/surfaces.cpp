#include "display/surfaces.h"

#include "display/display.h"

#include <ddraw.h>
#include <windows.h>

LPDIRECTDRAWSURFACE surf_background = NULL;
LPDIRECTDRAWSURFACE surf_logo = NULL;
LPDIRECTDRAWSURFACE surf_name = NULL;
LPDIRECTDRAWSURFACE surf_font_1 = NULL;
LPDIRECTDRAWSURFACE surf_font_2 = NULL;
LPDIRECTDRAWSURFACE surf_space_1 = NULL;
LPDIRECTDRAWSURFACE surf_space_2 = NULL;
LPDIRECTDRAWSURFACE surf_fps = NULL;
LPDIRECTDRAWSURFACE surf_label_24 = NULL;
LPDIRECTDRAWSURFACE surf_label_16 = NULL;

namespace {
const DWORD placement_local_video_memory =
    DDSCAPS_LOCALVIDMEM | DDSCAPS_VIDEOMEMORY | DDSCAPS_OFFSCREENPLAIN;
const DWORD placement_video_memory = DDSCAPS_VIDEOMEMORY | DDSCAPS_OFFSCREENPLAIN;
const DWORD placement_system_memory = DDSCAPS_SYSTEMMEMORY | DDSCAPS_OFFSCREENPLAIN;

// Fills a whole scroll space with the key colour, so that it starts fully transparent.
HRESULT clear_to_color_key(LPDIRECTDRAWSURFACE surface) {
  DDBLTFX fill;
  ZeroMemory(&fill, sizeof fill);
  fill.dwSize = sizeof fill;
  fill.dwFillColor = g_color_key;
  return surface->Blt(NULL, NULL, NULL, DDBLT_COLORFILL | DDBLT_WAIT, &fill);
}

struct surface_plan {
  LPDIRECTDRAWSURFACE *surface;
  DWORD width;
  DWORD height;
  bool keyed;
  DWORD first_placement;
  const char *create_context;
  const char *clear_context; // the scroll spaces are cleared right after their creation
};

// The surfaces in the order they are created.
const surface_plan surface_set[] = {
    {&surf_background, 640, 480, false, placement_nonlocal_video_memory,
     "Error: -> CreateSurface (Background) <-\n", NULL},
    {&surf_logo, 320, 90, true, placement_unspecified, "Error: -> CreateSurface (Logo) <-\n", NULL},
    {&surf_name, 260, 14, true, placement_unspecified, "Error: -> CreateSurface (Name) <-\n", NULL},
    {&surf_font_1, 708, 17, false, placement_unspecified,
     "Error: -> CreateSurface (Scroller 1) <-\n", NULL},
    {&surf_font_2, 708, 17, false, placement_unspecified,
     "Error: -> CreateSurface (Scroller 2) <-\n", NULL},
    {&surf_space_1, 332, 17, true, placement_unspecified,
     "Error: -> CreateSurface (Scrollerspace 1) <-\n", "Error: -> Scroller 1 BLT <-\n"},
    {&surf_space_2, 332, 17, true, placement_unspecified,
     "Error: -> CreateSurface (Scrollerspace 2) <-\n", "Error: -> Scroller 2 BLT <-\n"},
    {&surf_fps, 170, 8, true, placement_unspecified, "Error: -> CreateSurface (FPS) <-\n", NULL},
    {&surf_label_24, 140, 8, true, placement_unspecified,
     "Error: -> CreateSurface (320x240x24BPP) <-\n", NULL},
    {&surf_label_16, 140, 8, true, placement_unspecified,
     "Error: -> CreateSurface (320x240x16BPP) <-\n", NULL},
};
} // namespace

HRESULT create_offscreen_surface(DWORD width, DWORD height, bool keyed, DWORD first_placement,
                                 LPDIRECTDRAWSURFACE *surface) {
  DDSURFACEDESC desc;
  ZeroMemory(&desc, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  desc.dwWidth = width;
  desc.dwHeight = height;
  if (keyed) {
    desc.dwFlags |= DDSD_CKSRCBLT;
    desc.ddckCKSrcBlt.dwColorSpaceLowValue = g_color_key;
    desc.ddckCKSrcBlt.dwColorSpaceHighValue = g_color_key;
  }

  const DWORD placements[] = {first_placement, placement_local_video_memory, placement_video_memory,
                              placement_system_memory};
  HRESULT result = DD_OK;
  for (DWORD placement : placements) {
    desc.ddsCaps.dwCaps = placement;
    result = g_ddraw2->CreateSurface(&desc, surface, NULL);
    // Only exactly DD_OK counts; any other value, even a success code, moves to the next try.
    if (result == DD_OK)
      return DD_OK;
  }
  return result;
}

HRESULT create_surface_set(const char **context) {
  for (const surface_plan &plan : surface_set) {
    HRESULT result = create_offscreen_surface(plan.width, plan.height, plan.keyed,
                                              plan.first_placement, plan.surface);
    if (result != DD_OK) {
      *context = plan.create_context;
      return result;
    }
    if (plan.clear_context) {
      result = clear_to_color_key(*plan.surface);
      if (result != DD_OK) {
        *context = plan.clear_context;
        return result;
      }
    }
  }
  return DD_OK;
}
