// What the SDL host does with every flipped frame before the GPU scales it: widening the
// 320×240 front buffer to 32-bit pixels, beside SDL_ConvertPixels doing the same conversion.
// The argument is the layout: 0 for 24 bits, 1 for 5-6-5, 2 for 5-5-5.
// Then the sharp picture made of a flip for a 1920×1080 screen (sharp_scale_1080p), and the whole
// of a flip's presenting on the screen that DISPLAY names, full screen, in each
// way of scaling (0 whole, 1 sharp), each in a process of its own (SDL starts once for a host):
// on a 1920×1080 screen, with an Xvfb on :77 for example,
//   DISPLAY=:77 build/bench/brevantic_bench --benchmark_filter=present_frame/0   (then /1)
#include "host/picture_place.h"
#include "host/pixel_conversion.h"
#include "host/sdl/sdl_host.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int width = 320, height = 240;

platform::pixel_layout layout_of(const benchmark::State &state) {
  return static_cast<platform::pixel_layout>(state.range(0));
}

std::vector<std::uint8_t> front_buffer(platform::pixel_layout layout) {
  std::vector<std::uint8_t> bytes(std::size_t(width) * height * platform::bytes_per_pixel(layout));
  for (std::size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<std::uint8_t>(i * 131 + (i >> 7));
  return bytes;
}

void label(benchmark::State &state) {
  static const char *const names[] = {"24 bits", "5-6-5", "5-5-5"};
  state.SetLabel(names[state.range(0)]);
  state.SetBytesProcessed(state.iterations() * width * height * 4);
}

void standin_widen(benchmark::State &state) {
  platform::pixel_layout layout = layout_of(state);
  std::vector<std::uint8_t> front = front_buffer(layout);
  std::vector<std::uint32_t> target(std::size_t(width) * height);
  platform::pixel_buffer buffer{front.data(), width * platform::bytes_per_pixel(layout), width,
                                height, layout};
  for (auto _ : state) {
    platform::convert_to_xrgb8888(buffer, target.data());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  label(state);
}
BENCHMARK(standin_widen)->DenseRange(0, 2);

void sdl_convert_pixels(benchmark::State &state) {
  platform::pixel_layout layout = layout_of(state);
  static const Uint32 formats[] = {SDL_PIXELFORMAT_BGR24, SDL_PIXELFORMAT_RGB565,
                                   SDL_PIXELFORMAT_RGB555};
  std::vector<std::uint8_t> front = front_buffer(layout);
  std::vector<std::uint32_t> target(std::size_t(width) * height);
  for (auto _ : state) {
    SDL_ConvertPixels(width, height, formats[state.range(0)], front.data(),
                      width * platform::bytes_per_pixel(layout), SDL_PIXELFORMAT_XRGB8888,
                      target.data(), width * 4);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  label(state);
}
BENCHMARK(sdl_convert_pixels)->DenseRange(0, 2);

// The sharp picture the host makes of each flip on a 1920×1080 screen: 320×240 words scaled to
// the 1440×1080 place.
void sharp_scale_1080p(benchmark::State &state) {
  const platform::picture_place place =
      platform::place_picture(platform::scaling_mode::sharp, 1920, 1080, width, height);
  std::vector<std::uint32_t> source(std::size_t(width) * height);
  for (std::size_t i = 0; i < source.size(); ++i)
    source[i] = std::uint32_t(i * 2654435761u) >> 8;
  std::vector<std::uint32_t> target(std::size_t(place.width) * std::size_t(place.height));
  for (auto _ : state) {
    platform::sharp_scale(source.data(), width, height, place, target.data(), place.width * 4);
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(place.width) + "x" + std::to_string(place.height) + " from " +
                 std::to_string(place.block) + "x");
}
BENCHMARK(sharp_scale_1080p)->Unit(benchmark::kMicrosecond);

// One flip as the host shows it: the texture updated from the front buffer, the picture drawn
// (in `sharp`, through the enlarged texture) and presented, the window's events collected.
void present_frame(benchmark::State &state) {
  platform::sdl_host_settings settings;
  settings.scaling = state.range(0) ? platform::scaling_mode::sharp : platform::scaling_mode::whole;
  platform::sdl_host host(settings);
  std::string error;
  if (!host.start(error)) {
    state.SkipWithError(("no screen: " + error).c_str());
    return;
  }
  if (!host.window_created(reinterpret_cast<HWND>(std::uintptr_t(0x1000)), host.desktop_width(),
                           host.desktop_height())) {
    state.SkipWithError(host.window_failure().c_str());
    return;
  }
  host.take_display(width, height, 24);
  std::vector<std::uint8_t> front = front_buffer(platform::pixel_layout::rgb888);
  platform::pixel_buffer buffer{front.data(), width * 3, width, height,
                                platform::pixel_layout::rgb888};
  for (auto _ : state)
    host.present(buffer);
  SDL_Rect area = host.display_area();
  state.SetLabel(std::string(state.range(0) ? "sharp " : "whole ") + std::to_string(area.w) + "x" +
                 std::to_string(area.h) + " on " + std::to_string(host.desktop_width()) + "x" +
                 std::to_string(host.desktop_height()));
}
BENCHMARK(present_frame)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

} // namespace
