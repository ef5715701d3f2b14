// The yardstick for the intro's cost on a real screen: a bare SDL program that does what the SDL
// host must do at the least, a 320x240 streaming texture shown three times its size on a
// full-screen window at the emulated display's 60 Hz, with nothing else.
//   bare_present [seconds]      (10 by default)
// With BREVANTIC_FRAME_STATS=<file> it appends the same line the intro's host writes there.
#include "host/pixel_conversion.h"
#include "host/sdl/frame_stats.h"
#include "host/sdl/sdl_host.h"
#include "host/vertical_blanks.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char **argv) {
  using clock_type = std::chrono::steady_clock;
  const int seconds = argc > 1 && std::atoi(argv[1]) > 0 ? std::atoi(argv[1]) : 10;
  const int refresh_hz = 60, width = 320, height = 240;
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "bare_present: %s\n", SDL_GetError());
    return 2;
  }
  SDL_DisplayMode desktop;
  SDL_GetDesktopDisplayMode(0, &desktop);
  SDL_Window *window = SDL_CreateWindow("bare present", 0, 0, desktop.w, desktop.h,
                                        SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS);
  SDL_Renderer *renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
  if (window && !renderer)
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
  SDL_Texture *texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888,
                                                      SDL_TEXTUREACCESS_STREAMING, width, height)
                                  : nullptr;
  if (!texture) {
    std::fprintf(stderr, "bare_present: %s\n", SDL_GetError());
    return 2;
  }
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  int output_width = 0, output_height = 0;
  SDL_GetRendererOutputSize(renderer, &output_width, &output_height);
  const int scale = platform::whole_scale_to_fit(output_width, output_height, width, height);
  const SDL_Rect area{(output_width - width * scale) / 2, (output_height - height * scale) / 2,
                      width * scale, height * scale};

  platform::frame_stats stats;
  const auto origin = clock_type::now();
  const auto end = origin + std::chrono::seconds(seconds);
  std::vector<std::uint32_t> frame(std::size_t(width) * height);
  for (std::uint32_t count = 0; clock_type::now() < end; ++count) {
    // A frame that changes every time, written whole, as a flipped front buffer is.
    for (std::size_t i = 0; i < frame.size(); ++i)
      frame[i] = std::uint32_t(i * 2654435761u + count * 40503u) & 0xFFFFFFu;
    SDL_UpdateTexture(texture, nullptr, frame.data(), width * 4);
    const auto blank = platform::next_vertical_blank(origin, clock_type::now(), refresh_hz);
    const std::int64_t since_origin =
        std::chrono::duration_cast<std::chrono::nanoseconds>(blank - origin).count();
    stats.flip_at_blank(since_origin / 1'000'000'000 * refresh_hz +
                        since_origin % 1'000'000'000 * refresh_hz / 1'000'000'000);
    std::this_thread::sleep_until(blank);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, &area);
    SDL_RenderPresent(renderer);
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
    }
  }
  if (const char *file = std::getenv("BREVANTIC_FRAME_STATS"))
    stats.append_to(file);
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}
