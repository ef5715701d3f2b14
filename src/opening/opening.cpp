#include "opening/opening.h"

#include "display/display.h"
#include "display/surfaces.h"
#include "shell/flags.h"

#include <ddraw.h>
#include <windows.h>

DDBLTFX fade_fx;

namespace {
const char fade_up_blt[] = "Error: -> Fade-Up BLT <-\n";
const char fade_up_flip[] = "Error: -> Fade-Up FLIP <-\n";
const char background_bltfast[] = "Error: -> Background BLTFAST <-\n";
const char background_flip[] = "Error: -> Background FLIP <-\n";
const char logo_band_bltfast[] = "Error: -> Logo-Splitt (Background) BLTFAST <-\n";
const char logo_line_bltfast[] = "Error: -> Logo-Splitt (Logo) BLTFAST <-\n";
const char logo_flip[] = "Error: -> Logo-Splitt FLIP <-\n";
const char name_patch_bltfast[] = "Error: -> Name (Background) BLTFAST <-\n";
const char name_bltfast[] = "Error: -> Name (Name) BLTFAST <-\n";
const char name_flip[] = "Error: -> Name FLIP <-\n";

const DWORD keyed_copy = DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY;

// A failed call leaves its step for the error box; the result passes on unchanged.
HRESULT checked(HRESULT result, const char *step, const char **context) {
  if (result != DD_OK)
    *context = step;
  return result;
}

HRESULT flip(const char *step, const char **context) {
  return checked(surf_primary->Flip(NULL, DDFLIP_WAIT), step, context);
}

// The whole back buffer in fade_fx's colour.
HRESULT fill_back(const char **context) {
  return checked(surf_back->Blt(NULL, NULL, NULL, DDBLT_COLORFILL | DDBLT_WAIT, &fade_fx),
                 fade_up_blt, context);
}

HRESULT show_fill(const char **context) {
  if (HRESULT result = fill_back(context))
    return result;
  return flip(fade_up_flip, context);
}

// The top-left width x height of the background, its bottom-right corner on the screen's.
HRESULT copy_background_corner(LONG width, LONG height, const char **context) {
  RECT source = {0, 0, width, height};
  return checked(
      surf_back->BltFast(320 - width, 240 - height, surf_background, &source, DDBLTFAST_WAIT),
      background_bltfast, context);
}

// The background under the logo, screen rows 2..91: it wipes the lines drawn two flips earlier.
HRESULT copy_logo_band(const char **context) {
  RECT band = {0, 2, 320, 92};
  return checked(surf_back->BltFast(0, 2, surf_background, &band, DDBLTFAST_WAIT),
                 logo_band_bltfast, context);
}

// The background under the name, 2 pixels wider than the name.
HRESULT copy_name_patch(const char **context) {
  RECT patch = {30, 96, 292, 110};
  return checked(surf_back->BltFast(30, 96, surf_background, &patch, DDBLTFAST_WAIT),
                 name_patch_bltfast, context);
}

// One logo split frame: even lines show their leftmost `width` pixels at the right edge, odd
// lines their rightmost at the left edge; line m lands on screen row m + 2.
HRESULT draw_logo_lines(LONG width, const char **context) {
  const LONG split = 320 - width;
  for (LONG pair = 0; pair < 45; ++pair) {
    RECT even = {0, 2 * pair, width, 2 * pair + 1};
    if (HRESULT result =
            checked(surf_back->BltFast(split, 2 + 2 * pair, surf_logo, &even, keyed_copy),
                    logo_line_bltfast, context))
      return result;
    RECT odd = {split, 2 * pair + 1, 320, 2 * pair + 2};
    if (HRESULT result = checked(surf_back->BltFast(0, 3 + 2 * pair, surf_logo, &odd, keyed_copy),
                                 logo_line_bltfast, context))
      return result;
  }
  return DD_OK;
}

HRESULT draw_name_rows(LONG rows, const char **context) {
  RECT top = {0, 0, 260, rows};
  return checked(surf_back->BltFast(30, 96, surf_name, &top, keyed_copy), name_bltfast, context);
}
} // namespace

HRESULT run_fade_up(const char **context) {
  ZeroMemory(&fade_fx, sizeof fade_fx);
  fade_fx.dwSize = sizeof fade_fx;
  if (g_mode24 != 0) {
    for (DWORD step = 1; step <= 20; ++step) {
      // Red 3i + 1, green 4i + 1, blue 7i - 1: from (4, 5, 6) to (61, 81, 139).
      fade_fx.dwFillColor = (3 * step + 1) * 65536 + (4 * step + 1) * 256 + (7 * step - 1);
      if (HRESULT result = show_fill(context))
        return result;
    }
  } else {
    // The end colour cut to 5-5-5, written raw whatever the display's 16-bit layout.
    fade_fx.dwFillColor = 0x1D51;
    if (HRESULT result = show_fill(context))
      return result;
  }
  // The back buffer still holds the frame before; now both show the end colour.
  return fill_back(context);
}

HRESULT run_slide_in(const char **context) {
  LONG width = 4, height = 3;
  for (int step = 0; step < 80; ++step) {
    // Each buffer gets every second step, and each step covers the one before it in that buffer
    // entirely, so no clearing is needed and nothing trails.
    if (HRESULT result = copy_background_corner(width, height, context))
      return result;
    if (HRESULT result = flip(background_flip, context))
      return result;
    width += 4;
    height += 3;
  }
  // The back buffer still holds step 79; now both show the whole picture.
  return copy_background_corner(320, 240, context);
}

HRESULT run_logo_split(const char **context) {
  for (LONG frame = 0; frame < 80; ++frame) {
    if (HRESULT result = copy_logo_band(context))
      return result;
    if (HRESULT result = draw_logo_lines(4 + 4 * frame, context))
      return result;
    if (HRESULT result = flip(logo_flip, context))
      return result;
  }
  // The back buffer still holds frame 78; now both show the whole logo.
  if (HRESULT result = copy_logo_band(context))
    return result;
  return checked(surf_back->BltFast(0, 2, surf_logo, NULL, keyed_copy), logo_line_bltfast, context);
}

HRESULT run_name_reveal(const char **context) {
  for (LONG rows = 1; rows <= 14; ++rows) {
    if (HRESULT result = copy_name_patch(context))
      return result;
    if (HRESULT result = draw_name_rows(rows, context))
      return result;
    if (HRESULT result = flip(name_flip, context))
      return result;
  }
  // The back buffer still holds 13 rows; now both show the whole name.
  if (HRESULT result = copy_name_patch(context))
    return result;
  return checked(surf_back->BltFast(30, 96, surf_name, NULL, keyed_copy), name_bltfast, context);
}
