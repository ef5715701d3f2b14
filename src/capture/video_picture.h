// The video's pictures made as its encoder takes them: the display's picture at the video's size
// and in its pixel format, black around it, so that ffmpeg only encodes. Each is made in bands of
// rows on several threads, into one of a ring of buffers that stay valid while a pipe still
// refers to them.
#pragma once

#include "host/picture_place.h"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace capture {

// The video's picture size, and where the display's picture lies in it, black around it.
struct video_frame {
  int width = 0, height = 0;
  platform::picture_place picture;
};

// Each display pixel a scale×scale block, the display's picture the whole video.
video_frame scaled_video_frame(int scale);
// A width×height video: the largest 4:3 picture within it, centred; each display pixel a whole
// block where that size is a whole multiple of the display, sharp-filtered where it is not.
video_frame sized_video_frame(int width, int height);

// The planar layouts the pictures take, as ffmpeg names them: yuv420p and yuv444p, BT.709
// colours in the limited (TV) range, and gbrp, the RGB bytes in planes of G, B and R.
enum class picture_format { yuv420, yuv444, planar_rgb };

const char *ffmpeg_pixel_format(picture_format format);

// A display row scaled across, as runs: `length` copies of pixel `first`, or (with a weight)
// one pixel blended from `first` and `second` as sharp_scale blends them.
struct column_run {
  int first = 0, second = 0, length = 1, weight = 0;
  bool operator==(const column_run &) const = default;
};

// The runs of a row scaled across with the taps `columns`.
std::vector<column_run> column_runs(const std::vector<platform::sharp_tap> &columns);

// One plane of a picture: where it starts, its size, where the display's picture lies in it
// and how the display's plane is scaled to that place: across by runs (whole blocks where it is
// not filtered), down by the taps `rows`.
struct picture_plane {
  std::size_t offset = 0;
  int width = 0, height = 0;
  platform::picture_place picture;
  std::uint8_t black = 0;
  bool filtered = false;
  std::vector<column_run> runs;
  std::vector<platform::sharp_tap> rows;
};

// Threads that take a share each of the picture's rows, beside the one that asks for a picture.
struct picture_helpers {
  std::vector<std::thread> threads;
  std::mutex lock;
  std::condition_variable work_waiting, work_done;
  std::uint64_t picture = 0; // counts the pictures handed out
  int unfinished = 0;        // helpers still making the present one
  bool ending = false;
  std::function<void(int share)> make_share;
};

struct picture_maker {
  video_frame frame;
  picture_format format = picture_format::yuv444;
  std::vector<picture_plane> planes;
  std::size_t bytes = 0; // of a whole picture
  // The display's picture in the format's three channels, a plane each at the display's size.
  std::vector<std::uint8_t> channels;
  // The pictures made, `bytes` each, page-aligned, each black around the display's picture
  // from the start; the next is made into `next`.
  std::vector<std::uint8_t *> ring;
  std::size_t next = 0;
  int shares = 1;
  picture_helpers helpers;
};

// Readies `maker` for pictures of `frame` in `format`, made in `shares` shares of their rows
// (one on the calling thread, each other on a helper), into a ring of pictures of which the
// one made least recently is made again only after `bytes_between_reuse` bytes of pictures made
// after it: a pipe no larger than that no longer refers to it then. False when the memory for
// them cannot be had.
bool start_picture_maker(picture_maker &maker, const video_frame &frame, picture_format format,
                         int shares, std::size_t bytes_between_reuse);
// The video's picture of the display's `rgb` bytes (display_width × display_height × 3), made
// into the ring's next buffer: `maker.bytes` bytes, its planes one after another, rows packed.
const std::uint8_t *make_video_picture(picture_maker &maker, const std::uint8_t *rgb);
// Ends the helpers and frees the ring.
void stop_picture_maker(picture_maker &maker);

} // namespace capture
