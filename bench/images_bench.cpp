// LoadImageA's work on the largest resource: decoding the 320×240 background and doubling it to
// 640×480, beside SDL's nearest-neighbour scaler doing the same doubling.
#include "user32/images.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

std::vector<std::uint8_t> background_dib() {
  const int width = 320, height = 240, stride = width * 3;
  std::vector<std::uint8_t> bytes(40 + stride * height);
  auto put_u32 = [&](int at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
      bytes[at + i] = (value >> (8 * i)) & 0xFF;
  };
  put_u32(0, 40);
  put_u32(4, width);
  put_u32(8, height);
  bytes[12] = 1;
  bytes[14] = 24;
  for (std::size_t i = 40; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 31);
  return bytes;
}

void decode_background(benchmark::State &state) {
  std::vector<std::uint8_t> packed = background_dib();
  for (auto _ : state) {
    platform::dib_section dib;
    benchmark::DoNotOptimize(platform::decode_packed_dib(packed.data(), packed.size(), dib));
    benchmark::DoNotOptimize(dib.bgr.data());
  }
  state.SetBytesProcessed(state.iterations() * 320 * 240 * 3);
}
BENCHMARK(decode_background);

void double_background(benchmark::State &state) {
  std::vector<std::uint8_t> packed = background_dib();
  platform::dib_section source;
  platform::decode_packed_dib(packed.data(), packed.size(), source);
  for (auto _ : state) {
    platform::dib_section scaled;
    benchmark::DoNotOptimize(platform::scale_dib(source, 640, 480, scaled));
    benchmark::DoNotOptimize(scaled.bgr.data());
  }
  state.SetBytesProcessed(state.iterations() * 640 * 480 * 3);
}
BENCHMARK(double_background);

// The peer: SDL_SoftStretch between two 24-bit surfaces, into a surface made anew each time as
// LoadImageA makes a new bitmap.
void double_background_sdl(benchmark::State &state) {
  SDL_Surface *source = SDL_CreateRGBSurfaceWithFormat(0, 320, 240, 24, SDL_PIXELFORMAT_BGR24);
  std::vector<std::uint8_t> packed = background_dib();
  for (int y = 0; y < 240; ++y)
    SDL_memcpy(static_cast<std::uint8_t *>(source->pixels) + y * source->pitch,
               packed.data() + 40 + y * 960, 960);
  for (auto _ : state) {
    SDL_Surface *target = SDL_CreateRGBSurfaceWithFormat(0, 640, 480, 24, SDL_PIXELFORMAT_BGR24);
    benchmark::DoNotOptimize(SDL_SoftStretch(source, nullptr, target, nullptr));
    benchmark::DoNotOptimize(target->pixels);
    SDL_FreeSurface(target);
  }
  SDL_FreeSurface(source);
  state.SetBytesProcessed(state.iterations() * 640 * 480 * 3);
}
BENCHMARK(double_background_sdl);

} // namespace
