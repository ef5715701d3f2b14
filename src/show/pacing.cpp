#include "show/pacing.h"

int fps_rate = 0;
int fps_wait = 0;
