// The FPS meter and the label of the display mode at the bottom of the screen, shown on Space.
#pragma once

// Writes the last three digits of `rate` into the meter's cells and draws the meter at (1, 231)
// and the mode label at (179, 231) over the frame.
void draw_fps_meter(int rate);
