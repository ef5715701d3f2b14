// The XM player: a platform component that loads a FastTracker 2 Extended Module through file
// callbacks and plays it, looping, at 44100 Hz 16-bit stereo on a mixing thread of its own.
#pragma once

// A stream handed between the player and its callbacks: an opaque 32-bit handle, 0 for none.
typedef unsigned int xm_file_handle;

typedef xm_file_handle (*xm_open_callback)(const char *file_name);
typedef int (*xm_close_callback)(xm_file_handle file);
typedef int (*xm_read_callback)(void *buffer, int count, xm_file_handle file);
// origin: 0 from the start, 1 from the current position, 2 from the end.
typedef int (*xm_seek_callback)(xm_file_handle file, int offset, signed char origin);
typedef int (*xm_tell_callback)(xm_file_handle file);

// Called for each sample's data as it is loaded; the player takes none (pass 0).
typedef void (*xm_sample_hook)(void *sample_data, int byte_count);

typedef void *xm_song;

// Installs the five callbacks for every later load; if any of them is null, none is installed.
void xm_set_file_callbacks(xm_open_callback open, xm_close_callback close, xm_read_callback read,
                           xm_seek_callback seek, xm_tell_callback tell);
// Opens the sound output at rate Hz, 16-bit stereo; false when it cannot be had in that format
// or when no file callbacks are installed.
bool xm_init_output(int rate, int reserved);
// Reads a whole module through the callbacks (the file is closed again before it returns);
// null when the file cannot be opened or is not an Extended Module.
xm_song xm_load_song(const char *file_name, xm_sample_hook sample_hook);
// Starts the song, looping from its restart position forever; returns once the sound runs.
bool xm_play(xm_song song);
// Stops the song, waiting until no mixing of it can run any more, then frees it.
bool xm_free_song(xm_song song);
// Stops and closes the sound output.
void xm_close_output(void);
