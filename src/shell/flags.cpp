/*
 * Gives the flags shared across the program their single definition and starting values.
 */
#include "shell/flags.h"

int g_quit = 0;
int g_fps_shown = -1;
int g_sound_on = 1;
int g_mode24 = 1;
