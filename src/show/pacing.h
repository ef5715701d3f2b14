// The frame loop of the show: the calibration that measures the frame rate, the show loop's
// steps of six frames, the frame-rate measurement, the pacing wait and the flip.
#pragma once

#include <windows.h>

// The last measured frames per second.
extern int fps_rate;
// Milliseconds of busy-wait per show step, fixed at the end of the calibration.
extern int fps_wait;
// Frames counted in the current measuring window, the frame in progress included.
extern int fps_frames;
// The clock reading at which the current measuring window began.
extern DWORD fps_window_start;

// The first action of every frame: counts it and, once more than 1000 ms have passed since the
// window began, measures fps_rate and opens the next window.
void count_frame();
// The wait of every show step: reads the clock until fps_wait milliseconds have passed.
void pace_step();
// The last drawing action of every frame: the flip (a failure sets g_quit), then the shift of
// both scroll spaces.
void flip_and_shift();
// Draws show frames without the meter for a little more than a second and fixes fps_wait.
void run_calibration();
// Runs show steps until g_quit is set; returns at once when it already is.
void run_show_loop();
