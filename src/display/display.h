// The DirectDraw object, the display mode and the flipping chain; release_display gives all of
// it back, together with the surface set.
#pragma once

#include <ddraw.h>
#include <windows.h>

extern LPDIRECTDRAW g_ddraw;             // the DirectDraw object; afterwards only released
extern LPDIRECTDRAW2 g_ddraw2;           // every later object call: modes and surfaces
extern LPDIRECTDRAWSURFACE surf_primary; // the visible surface, target of every Flip
extern LPDIRECTDRAWSURFACE surf_back;    // the one back buffer, destination of all drawing
// Pure green in the display's pixel format (the primary's green mask): the colour key of every
// keyed surface and the fill of the cleared scroll spaces.
extern DWORD g_color_key;

// Takes the display: exclusive full screen on `window`, 320x240 at 24 bits per pixel or else 16,
// the primary with one back buffer, and g_color_key. DD_OK, or the failing call's result with
// *context naming the failed step.
HRESULT open_display(HWND window, const char **context);

// Releases every DirectDraw object held, clearing each pointer; safe at any point of the set-up
// and any number of times.
void release_display();
