// The start and stop of the music around the show.
#include "music/music.h"
#include "shell/flags.h"

#include <stddef.h>

// The playing song, from the start of the music to its stop; null when there is none.
static xm_song g_song = NULL;

void start_music(void) {
  xm_set_file_callbacks(music_file_open, music_file_close, music_file_read, music_file_seek,
                        music_file_tell);
  if (!xm_init_output(44100, 0)) {
    g_sound_on = 0;
    return;
  }
  if (g_sound_on == 0)
    return;
  g_song = xm_load_song("kavrin.dat", NULL);
  if (g_song == NULL) {
    // The output stays open, silent, until the process ends.
    g_sound_on = 0;
    return;
  }
  xm_play(g_song);
}

void stop_music(void) {
  if (g_sound_on == 0)
    return;
  xm_free_song(g_song);
  g_song = NULL;
  xm_close_output();
}
