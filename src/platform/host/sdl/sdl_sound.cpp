#include "sdl_sound.h"
#include "host/complaints.h"

#include <cstdio>

namespace platform {
namespace {

constexpr int buffer_frames = 1024;

} // namespace

void SDLCALL sdl_sound::callback(void *self, Uint8 *stream, int length) {
  sdl_sound *sound = static_cast<sdl_sound *>(self);
  sound->mix_(sound->mix_user_, reinterpret_cast<std::int16_t *>(stream), length / 4);
}

bool sdl_sound::open(int rate, audio_mix_callback mix, void *user) {
  close();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    complain(std::string("no sound: ") + SDL_GetError());
    return false;
  }
  mix_ = mix;
  mix_user_ = user;
  SDL_AudioSpec wanted{};
  wanted.freq = rate;
  wanted.format = AUDIO_S16SYS;
  wanted.channels = 2;
  wanted.samples = buffer_frames;
  wanted.callback = &sdl_sound::callback;
  wanted.userdata = this;
  SDL_AudioSpec obtained{};
  // No changes allowed: SDL delivers exactly this format, converting for the device if needed.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, 0);
  if (device_ == 0) {
    complain(std::string("no sound: ") + SDL_GetError());
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    mix_ = nullptr;
    mix_user_ = nullptr;
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  return true;
}

void sdl_sound::lock() {
  if (device_)
    SDL_LockAudioDevice(device_);
}

void sdl_sound::unlock() {
  if (device_)
    SDL_UnlockAudioDevice(device_);
}

void sdl_sound::close() {
  if (!device_)
    return;
  SDL_CloseAudioDevice(device_);
  device_ = 0;
  mix_ = nullptr;
  mix_user_ = nullptr;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

} // namespace platform
