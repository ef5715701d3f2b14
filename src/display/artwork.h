// The artwork: bitmap resources of the executable, loaded through GDI into their surfaces.
#pragma once

#include <ddraw.h>
#include <windows.h>

// Loads the bitmap resource `name` at the surface's own size and copies it into the surface,
// converting it to the display's format. 1 on success, 0 on failure.
int load_bitmap_to_surface(LPDIRECTDRAWSURFACE surface, const char *name);

// Loads the eight bitmaps in order. 1 on success; 0 with *context naming the failed load.
int load_artwork(const char **context);
