// The roaming background: a 320x240 window that bounces over the background at twice its size.
#pragma once

// The window's top-left corner in surf_background (0..320, 0..240) and its velocity (+-3, +-2).
extern int roam_x;
extern int roam_y;
extern int roam_dx;
extern int roam_dy;

// Moves position by velocity; a step that would leave 0..limit is not taken, the velocity
// reverses instead. Returns the new position.
int bounce_step(int &position, int &velocity, int limit);
// The window at (0, 0), moving right and down: where the opening left the picture.
void init_roaming_state();
// Moves the window one frame on and copies it onto the whole back buffer.
void draw_background();
