// The capture's making of one video picture from the display's RGB bytes, on one thread: what it
// adds to x264's own time for each picture.
#include "capture/video_picture.h"
#include "host/host.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

// Times make_video_picture alone: the random input and the maker's start come before the loop and
// its stop after it, so none of them counts. One maker serves every iteration, as only the
// picture's making repeats.
void make_picture(benchmark::State &state, capture::video_frame frame,
                  capture::picture_format format) {
  std::vector<std::uint8_t> rgb(std::size_t(platform::display_width) * platform::display_height *
                                3);
  // The fixed seed gives the same noise on every run, so two timings are taken over equal input.
  std::mt19937 random(1);
  for (std::uint8_t &byte : rgb)
    byte = std::uint8_t(random());
  capture::picture_maker maker;
  capture::start_picture_maker(maker, frame, format, 1, 0);
  for (auto _ : state)
    benchmark::DoNotOptimize(capture::make_video_picture(maker, rgb.data()));
  // The rate counts maker.bytes for each iteration; it is read while the maker is still started.
  state.SetBytesProcessed(state.iterations() * std::int64_t(maker.bytes));
  capture::stop_picture_maker(maker);
}

BENCHMARK_CAPTURE(make_picture, scale_4_yuv420, capture::scaled_video_frame(4),
                  capture::picture_format::yuv420);
BENCHMARK_CAPTURE(make_picture, scale_3_yuv444, capture::scaled_video_frame(3),
                  capture::picture_format::yuv444);
BENCHMARK_CAPTURE(make_picture, size_1920x1080_yuv444, capture::sized_video_frame(1920, 1080),
                  capture::picture_format::yuv444);
BENCHMARK_CAPTURE(make_picture, size_3840x2160_yuv444, capture::sized_video_frame(3840, 2160),
                  capture::picture_format::yuv444);

} // namespace
