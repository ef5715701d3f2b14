// The two scroll texts: their buffers and read positions, the four segments they chain, the
// glyph feed into the scroll spaces and the shift that moves the spaces left every frame.
#pragma once

// The buffers hold the text each scroller is reading, zero-terminated; a text ends with a marker,
// "x" and the digit of the segment that follows.
const int scroll_buffer_size = 4096;
extern char g_scroll_buf_1[scroll_buffer_size];
extern char g_scroll_buf_2[scroll_buffer_size];
extern int g_text_pos_1;
extern int g_text_pos_2;
// Runs 0, 1, 2, 0, ...: scroller 2 takes a glyph only at the steps where it is 0.
extern int half_speed_count;

// The segments, two per scroller; the last digit of a name is the digit its marker names.
extern const char g_segment_1_1[];
extern const char g_segment_1_2[];
extern const char g_segment_2_1[];
extern const char g_segment_2_2[];

// At the start of a show step: follows a marker at either position, then draws the next glyph
// of scroller 1, and of scroller 2 every second step, into the hidden entry cell at x = 320.
void feed_glyphs();
// At the end of a show step: scroller 1 reads on every step, scroller 2 every second.
void advance_text_positions();
// After every flip: scroll space 1 moves 2 pixels left, scroll space 2 one pixel.
void shift_scroll_spaces();
