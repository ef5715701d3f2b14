#include "show/roaming.h"

#include "display/display.h"
#include "display/surfaces.h"

#include <ddraw.h>
#include <windows.h>

int roam_x = 0;
int roam_y = 0;
int roam_dx = 3;
int roam_dy = 2;

namespace {
// The background surface is 640x480 and the screen 320x240.
const int roam_limit_x = 640 - 320;
const int roam_limit_y = 480 - 240;
} // namespace

int bounce_step(int &position, int &velocity, int limit) {
  const int next = position + velocity;
  position = next;
  if (next > limit || next < 0) {
    velocity = -velocity;
    position = next + velocity;
  }
  return position;
}

void init_roaming_state() {
  roam_x = 0;
  roam_y = 0;
  roam_dx = 3;
  roam_dy = 2;
}

void draw_background() {
  roam_x = bounce_step(roam_x, roam_dx, roam_limit_x);
  roam_y = bounce_step(roam_y, roam_dy, roam_limit_y);
  // Opaque and covering the whole back buffer, the copy is also the frame's clear.
  RECT window = {roam_x, roam_y, roam_x + 320, roam_y + 240};
  surf_back->BltFast(0, 0, surf_background, &window, DDBLTFAST_WAIT);
}
