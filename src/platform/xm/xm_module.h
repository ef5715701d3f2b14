// The part of the XM player that every output shares: the file callbacks, loading a module
// through them with libopenmpt, and rendering it. Each output (the host's audio on Linux and in
// the browser, waveOut on Windows) adds xm_init_output, xm_play, xm_free_song and
// xm_close_output over these.
#pragma once

#include "xm_player.h"

#include <cstdint>
#include <string>
#include <vector>

struct openmpt_module;

namespace xm {

// A loaded song: what an xm_song handle points to.
struct song {
  openmpt_module *module = nullptr;
};

// True once xm_set_file_callbacks has installed a complete set.
bool callbacks_installed();

// Folders where a relative file name that the open callback cannot open as it is given is
// looked for next, in order, through the same callback. None unless the program sets them, as
// on Windows, where the name means the current folder alone.
void set_search_folders(std::vector<std::string> folders);

// Fills `frames` frames of interleaved 16-bit stereo at `rate` Hz from the song, endlessly
// looping; whatever the song cannot give is silence. Returns the frames the song gave.
int render(song *playing, int rate, std::int16_t *stereo, int frames);

// Releases a song that no output mixes any more.
void destroy(song *finished);

// The largest file the player reads as a module: 64 MiB. Modules of the format's own time fit in
// a few hundred KiB (kavrin.dat is 114 KiB) and the largest of later ones, with CD-quality
// samples, in tens of MiB; a file over the bound is refused unread, so a wrong file of any size
// costs the intro no memory.
const std::uint64_t largest_module = 64u << 20;

// Whether this call of a file callback ("xm_file_open" or "xm_file_read") fails as the callback can
// fail on its own (no file, a read error): each output answers from its platform's fault plan, or
// never.
bool file_call_fails(const char *call);

} // namespace xm
