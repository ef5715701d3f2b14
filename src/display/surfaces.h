// The ten offscreen surfaces the show works from, created once after the display is open.
#pragma once

#include <ddraw.h>
#include <windows.h>

extern LPDIRECTDRAWSURFACE surf_background; // 640x480, the background at twice its size
extern LPDIRECTDRAWSURFACE surf_logo;       // 320x90, keyed
extern LPDIRECTDRAWSURFACE surf_name;       // 260x14, keyed
extern LPDIRECTDRAWSURFACE surf_font_1;     // 708x17, glyph strip of scroller 1
extern LPDIRECTDRAWSURFACE surf_font_2;     // 708x17, glyph strip of scroller 2
extern LPDIRECTDRAWSURFACE surf_space_1;    // 332x17, keyed: 320 visible columns + entry cell
extern LPDIRECTDRAWSURFACE surf_space_2;    // 332x17, keyed
extern LPDIRECTDRAWSURFACE surf_fps;        // 170x8, keyed: FPS caption and digits
extern LPDIRECTDRAWSURFACE surf_label_24;   // 140x8, keyed: "320X240X24BPP"
extern LPDIRECTDRAWSURFACE surf_label_16;   // 140x8, keyed: "320X240X16BPP"

// The first memory placement tried: non-local video memory (for the background only) or wherever
// DirectDraw chooses. Local video memory, video memory and system memory follow.
const DWORD placement_nonlocal_video_memory =
    DDSCAPS_NONLOCALVIDMEM | DDSCAPS_VIDEOMEMORY | DDSCAPS_OFFSCREENPLAIN;
const DWORD placement_unspecified = DDSCAPS_OFFSCREENPLAIN;

// Creates one offscreen surface, keyed with g_color_key when `keyed`, trying the placements in
// order. DD_OK, or the system-memory try's result with *surface left null.
HRESULT create_offscreen_surface(DWORD width, DWORD height, bool keyed, DWORD first_placement,
                                 LPDIRECTDRAWSURFACE *surface);

// Creates the ten surfaces in order and clears both scroll spaces to the key colour. DD_OK, or
// the failing call's result with *context naming the failed step; surfaces made before it stay.
HRESULT create_surface_set(const char **context);
