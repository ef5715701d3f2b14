#include "show/fps_meter.h"

#include "display/display.h"
#include "display/surfaces.h"
#include "shell/flags.h"

#include <ddraw.h>
#include <windows.h>

namespace {

// surf_fps holds the meter in columns 0..69, its digit cells at x = 40, 50, 60, and the glyphs
// of the digits 0..9 from x = 70 on, 10 pixels each.
const int digit_glyphs_x = 70;
const int digit_width = 10;

// Replaces the whole cell at cell_x, green included, so nothing of the previous digit survives.
void write_digit(int cell_x, int digit) {
  RECT glyph = {digit_glyphs_x + digit_width * digit, 0, digit_glyphs_x + digit_width * (digit + 1),
                8};
  surf_fps->BltFast(cell_x, 0, surf_fps, &glyph, DDBLTFAST_WAIT);
}

} // namespace

void draw_fps_meter(int rate) {
  write_digit(40, rate / 100 % 10);
  write_digit(50, rate / 10 % 10);
  write_digit(60, rate % 10);
  RECT meter = {0, 0, 70, 8};
  surf_back->BltFast(1, 231, surf_fps, &meter, DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY);
  surf_back->BltFast(179, 231, g_mode24 ? surf_label_24 : surf_label_16, NULL,
                     DDBLTFAST_WAIT | DDBLTFAST_SRCCOLORKEY);
}
