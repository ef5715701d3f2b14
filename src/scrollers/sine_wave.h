// The sine-wave rendering: the logo, the name and both scroll spaces drawn column by column at
// heights from the wave table, whose phases travel from frame to frame.
#pragma once

// 1024 vertical offsets, 0..100: four sine periods around 50 with amplitudes 50, 40, 30, 40.
extern const int g_wave_table[1024];
// The table positions of column 0 of scroller 1 and of scroller 2, always 0..1023.
extern int g_wave_phase_1;
extern int g_wave_phase_2;

// Draws the logo at (0, 2), the name at (30, 96) and the 2 x 320 scroller columns into the back
// buffer; scroller 1 lies in front where the bands cross.
void draw_foreground();
// After every show frame: scroller 1's wave moves one entry on, scroller 2's two.
void advance_wave_phases();
