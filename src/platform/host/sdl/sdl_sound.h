// The SDL host's sound: an SDL audio device at 16-bit stereo, exactly that format or none, whose
// callback mixes on SDL's own audio thread.
#pragma once

#include "host/host.h"

#include <SDL.h>

namespace platform {

class sdl_sound {
public:
  sdl_sound() = default;
  ~sdl_sound() { close(); }
  sdl_sound(const sdl_sound &) = delete;
  sdl_sound &operator=(const sdl_sound &) = delete;

  // Opens the default device at `rate` Hz and starts it, `mix` filling every buffer; false,
  // said on stderr, when there is no device or it cannot take that format.
  bool open(int rate, audio_mix_callback mix, void *user);
  // While locked, `mix` does not run.
  void lock();
  void unlock();
  // Returns once `mix` has run for the last time.
  void close();

private:
  static void SDLCALL callback(void *self, Uint8 *stream, int length);

  SDL_AudioDeviceID device_ = 0;
  audio_mix_callback mix_ = nullptr;
  void *mix_user_ = nullptr;
};

} // namespace platform
