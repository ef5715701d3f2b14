// The program-wide flags: signed 32-bit integers with their values at load, read and written
// only on the main thread.
#pragma once

// Non-zero: the show ends at the end of the current step. Set by Escape, a left click or a
// failed flip.
extern int g_quit;
// The FPS meter is drawn when this is exactly 1; it starts at -1 and Space negates it.
extern int g_fps_shown;
// 1 while music is enabled; the music start sets 0 when the music cannot play.
extern int g_sound_on;
// 1 when 320x240 at 24 bits per pixel was set; 0 when the 16-bit mode is in use.
extern int g_mode24;
