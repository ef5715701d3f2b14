// The music: the file callbacks the XM player reads "kavrin.dat" through, and the start and stop
// of playback.
#pragma once

#include "xm_player.h"

// The player's file callbacks, over the C library's buffered streams. A stream travels as a
// 32-bit handle: its slot in a small table of open streams plus one, 0 meaning none.
xm_file_handle music_file_open(const char *file_name);
int music_file_close(xm_file_handle file);
int music_file_read(void *buffer, int count, xm_file_handle file);
int music_file_seek(xm_file_handle file, int offset, signed char origin);
int music_file_tell(xm_file_handle file);

// Before the opening: opens the sound output and starts "kavrin.dat" looping, or sets g_sound_on
// to 0 when either cannot be had.
void start_music(void);
// At the end of the show, while g_sound_on: stops and frees the song, closes the output.
void stop_music(void);
