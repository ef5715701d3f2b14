// The frame-rate measurement and the pacing wait of the show.
#pragma once

// The last measured frames per second.
extern int fps_rate;
// Milliseconds of busy-wait per show step, fixed at the end of the calibration.
extern int fps_wait;
