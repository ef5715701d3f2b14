// The opening sequence, played once before the show: the fade-up, the background sliding in, the
// logo assembled from its lines and the name revealed row by row. Every step is one flip; there
// is no timer and no message handling, so it runs at the display's pace.
#pragma once

#include <ddraw.h>
#include <windows.h>

// The one fill record of the fade-up; its fill colour keeps the last value written.
extern DDBLTFX fade_fx;

// Each effect draws into surf_back and flips surf_primary. DD_OK when it completed, or the first
// failing call's result with *context naming the failed step; nothing after that call is drawn.

// At 24 bits a ramp of 20 uniform colours up to (61, 81, 139), at 16 bits one fill of the raw
// word 0x1D51; then the back buffer gets the end colour too.
HRESULT run_fade_up(const char **context);
// The top-left 320x240 of surf_background slides in from the lower-right corner in 80 flips; then
// the back buffer gets the whole picture too.
HRESULT run_slide_in(const char **context);
// The logo's even lines fly in from the right and its odd lines from the left, 4 pixels a flip,
// meeting at (0, 2) after 80 flips; then the back buffer gets the whole logo too.
HRESULT run_logo_split(const char **context);
// The name at (30, 96) grows downwards one row a flip over 14 flips; then the back buffer gets
// the whole name too.
HRESULT run_name_reveal(const char **context);
