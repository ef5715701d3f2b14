#include "scrollers/scroll_text.h"

#include "display/surfaces.h"

#include <ddraw.h>
#include <windows.h>

#include <cstdio>

// Scroller 2 starts 63 spaces behind scroller 1; the lead-in is in no segment, so it shows once.
char g_scroll_buf_1[scroll_buffer_size] = "x1";
char g_scroll_buf_2[scroll_buffer_size] =
    "                                                               x1";
int g_text_pos_1 = 0;
int g_text_pos_2 = 0;
int half_speed_count = 0;

namespace {

// The glyph strips hold 12x17 cells for the codes 32..90 in code order.
const int glyph_width = 12;
const int glyph_height = 17;
const int entry_cell_x = 320;

// A marker at the position copies in the segment its digit names (a digit other than 1 or 2
// copies nothing) and sends the reading back to the start of the buffer.
void follow_marker(char *buffer, int &position, const char *segment_1, const char *segment_2) {
  if (buffer[position] != 'x')
    return;
  if (buffer[position + 1] == '1')
    std::snprintf(buffer, scroll_buffer_size, "%s", segment_1);
  else if (buffer[position + 1] == '2')
    std::snprintf(buffer, scroll_buffer_size, "%s", segment_2);
  position = 0;
}

// A character outside 32..90 names a cell outside the strip, which BltFast refuses.
void draw_glyph(LPDIRECTDRAWSURFACE font, LPDIRECTDRAWSURFACE space, signed char code) {
  const int left = (code - 32) * glyph_width;
  RECT cell = {left, 0, left + glyph_width, glyph_height};
  space->BltFast(entry_cell_x, 0, font, &cell, DDBLTFAST_WAIT);
}

void shift_left(LPDIRECTDRAWSURFACE space, int pixels) {
  RECT moved = {pixels, 0, entry_cell_x + glyph_width, glyph_height};
  space->BltFast(0, 0, space, &moved, DDBLTFAST_WAIT);
}

} // namespace

void feed_glyphs() {
  follow_marker(g_scroll_buf_1, g_text_pos_1, g_segment_1_1, g_segment_1_2);
  follow_marker(g_scroll_buf_2, g_text_pos_2, g_segment_2_1, g_segment_2_2);
  draw_glyph(surf_font_1, surf_space_1, (signed char)g_scroll_buf_1[g_text_pos_1]);
  if (half_speed_count == 0)
    draw_glyph(surf_font_2, surf_space_2, (signed char)g_scroll_buf_2[g_text_pos_2]);
  half_speed_count = half_speed_count + 1;
}

void advance_text_positions() {
  g_text_pos_1 = g_text_pos_1 + 1;
  if (half_speed_count == 2) {
    half_speed_count = 0;
    g_text_pos_2 = g_text_pos_2 + 1;
  }
}

void shift_scroll_spaces() {
  shift_left(surf_space_1, 2);
  shift_left(surf_space_2, 1);
}
