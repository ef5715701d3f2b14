// Device contexts on DirectDraw surfaces: IDirectDrawSurface::GetDC hands one out and ReleaseDC
// ends it. GDI draws into the surface's pixels through it.
#pragma once

#include "core/pixel_buffer.h"

#include <windows.h>

namespace platform {

// A device context drawing into `pixels`, which must stay in place until it is deleted.
HDC create_surface_dc(const pixel_buffer &pixels);
// Ends a device context made by create_surface_dc; false when `dc` is not one.
bool delete_surface_dc(HDC dc);

// GDI as a new process finds it: no device contexts, no bitmaps but the stock one. Handles
// given out before stay invalid for good. Tests start from here.
void reset_gdi_objects();

} // namespace platform
