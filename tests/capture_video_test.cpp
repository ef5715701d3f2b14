/*
 * Turns display pictures into video frames through the capture picture maker and compares the
 * samples with values got another way: the host's own sharp scaling, fixed colour numbers, or the
 * 4:4:4 picture of the same input. These comparisons go through make_one, which runs a maker for a
 * single picture, and read the result with sample. The last test drives a maker itself, because it
 * is about how long the returned pointers keep their contents while more pictures are made.
 */
#include "capture/video_picture.h"
#include "host/host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int display_width = platform::display_width, display_height = platform::display_height;
constexpr std::size_t display_pixels = std::size_t(display_width) * display_height;

// A display picture of random colours: every pixel unlike its neighbours, so that a wrong tap or
// a wrong row shows.
std::vector<std::uint8_t> noise_picture(unsigned seed) {
  // The standard fixes the output of mt19937, so a seed gives the same picture on every run and a
  // failure can be repeated.
  std::mt19937 random(seed);
  std::vector<std::uint8_t> rgb(display_pixels * 3);
  for (std::uint8_t &byte : rgb)
    byte = std::uint8_t(random());
  return rgb;
}

// With every pixel alike, blending neighbours leaves the colour as it is, so a sample from inside
// the picture depends on the colour conversion alone.
std::vector<std::uint8_t> uniform_picture(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  std::vector<std::uint8_t> rgb(display_pixels * 3);
  for (std::size_t i = 0; i < display_pixels; ++i) {
    rgb[i * 3] = red;
    rgb[i * 3 + 1] = green;
    rgb[i * 3 + 2] = blue;
  }
  return rgb;
}

struct made_picture {
  std::vector<std::uint8_t> bytes;
  std::vector<capture::picture_plane> planes;
};

made_picture make_one(const capture::video_frame &frame, capture::picture_format format,
                      const std::vector<std::uint8_t> &rgb, int shares) {
  capture::picture_maker maker;
  capture::start_picture_maker(maker, frame, format, shares, 0);
  const std::uint8_t *picture = capture::make_video_picture(maker, rgb.data());
  // Bytes and plane layout are copied before the maker is stopped, so the result stands on its own
  // afterwards.
  made_picture made{std::vector<std::uint8_t>(picture, picture + maker.bytes), maker.planes};
  capture::stop_picture_maker(maker);
  return made;
}

// Takes x and y in the plane's own samples, so callers halve them for the colour planes of 4:2:0.
// Rows lie end to end, with the width as the stride: in a plane 960 wide, (3, 2) is 1923 bytes
// past its offset. Nothing checks the range.
std::uint8_t sample(const made_picture &made, int plane, int x, int y) {
  const capture::picture_plane &p = made.planes[std::size_t(plane)];
  return made.bytes[p.offset + std::size_t(y) * std::size_t(p.width) + std::size_t(x)];
}

struct frame_case {
  const char *name;
  capture::video_frame frame;
};

const frame_case frames[] = {
    {"1920x1080, filtered and padded", capture::sized_video_frame(1920, 1080)},
    {"scale 4", capture::scaled_video_frame(4)},
    {"scale 3", capture::scaled_video_frame(3)},
    {"1000x1000, filtered and padded above and below", capture::sized_video_frame(1000, 1000)},
    {"3840x2160, whole blocks and padded", capture::sized_video_frame(3840, 2160)},
};

// The RGB planes are the SDL host's sharp scaling of the display's picture, byte for byte, on
// black, however many threads share the rows.
TEST(CaptureVideoPicture, RgbPlanesAreTheSharpScalingOnBlackOnAnyThreads) {
  const std::vector<std::uint8_t> rgb = noise_picture(7);
  std::vector<std::uint32_t> words(display_pixels);
  // Packs each pixel as 0x00RRGGBB, the layout the expected planes are taken apart from below:
  // 255, 128, 0 becomes 0xFF8000.
  for (std::size_t i = 0; i < display_pixels; ++i)
    words[i] = std::uint32_t(rgb[i * 3] << 16 | rgb[i * 3 + 1] << 8 | rgb[i * 3 + 2]);
  for (const frame_case &c : frames) {
    const platform::picture_place &place = c.frame.picture;
    // Holds the scaled picture alone, without the frame's border, in rows of four-byte words with
    // no gaps. It does not depend on the shares, so one scaling serves both runs.
    std::vector<std::uint32_t> sharp(std::size_t(place.width) * std::size_t(place.height));
    platform::sharp_scale(words.data(), display_width, display_height, place, sharp.data(),
                          place.width * 4);
    for (int shares : {1, 3}) {
      SCOPED_TRACE(std::string(c.name) + " in " + std::to_string(shares) + " shares");
      made_picture made = make_one(c.frame, capture::picture_format::planar_rgb, rgb, shares);
      // Must hold before the loops, since sample would read past the end of a shorter picture.
      ASSERT_EQ(made.bytes.size(), std::size_t(c.frame.width) * std::size_t(c.frame.height) * 3);
      // Mismatches are counted, not expected one by one: a 1920x1080 frame has 6,220,800 samples.
      // Two counters tell a wrong scaling from a border that is not black.
      int wrong = 0, lit_beside = 0;
      for (int y = 0; y < c.frame.height; ++y)
        for (int x = 0; x < c.frame.width; ++x) {
          // From frame to picture coordinates. Left of or above the picture they are negative, and
          // the word then stays 0, which is black in all three planes.
          const int px = x - place.x, py = y - place.y;
          const bool inside = px >= 0 && py >= 0 && px < place.width && py < place.height;
          const std::uint32_t word =
              inside ? sharp[std::size_t(py) * std::size_t(place.width) + std::size_t(px)] : 0;
          // gbrp: green, blue, red.
          const std::uint8_t expected[3] = {std::uint8_t(word >> 8), std::uint8_t(word),
                                            std::uint8_t(word >> 16)};
          for (int p = 0; p < 3; ++p) {
            const bool same = sample(made, p, x, y) == expected[p];
            wrong += inside && !same;
            lit_beside += !inside && !same;
          }
        }
      EXPECT_EQ(wrong, 0);
      EXPECT_EQ(lit_beside, 0);
    }
  }
}

// BT.709 in the limited range, as ffmpeg converts RGB to it (within one step of 255), and
// black around the picture.
TEST(CaptureVideoPicture, ColoursAreBt709InTheLimitedRangeOnLimitedRangeBlack) {
  // The expected samples of one colour. For red, y is 16 + 219 × 0.2126 = 62.6, so 63, and v is at
  // its upper limit, 128 + 112 = 240.
  struct colour_case {
    const char *name;
    std::uint8_t red, green, blue;
    int y, u, v;
  };
  const colour_case colours[] = {
      {"black", 0, 0, 0, 16, 128, 128},      {"white", 255, 255, 255, 235, 128, 128},
      {"red", 255, 0, 0, 63, 102, 240},      {"green", 0, 255, 0, 173, 42, 26},
      {"blue", 0, 0, 255, 32, 240, 118},     {"grey", 128, 128, 128, 126, 128, 128},
      {"orange", 255, 128, 0, 141, 59, 189},
  };
  const capture::video_frame padded = capture::sized_video_frame(1920, 1080);
  for (capture::picture_format format :
       {capture::picture_format::yuv444, capture::picture_format::yuv420})
    for (const colour_case &c : colours) {
      SCOPED_TRACE(std::string(c.name) + " in " + capture::ffmpeg_pixel_format(format));
      // 4:2:0 only where its colour samples lie within one display pixel: at an even scale.
      const capture::video_frame frame =
          format == capture::picture_format::yuv420 ? capture::scaled_video_frame(2) : padded;
      made_picture made = make_one(frame, format, uniform_picture(c.red, c.green, c.blue), 2);
      const int expected[3] = {c.y, c.u, c.v};
      for (int p = 0; p < 3; ++p) {
        const capture::picture_plane &plane = made.planes[std::size_t(p)];
        // The middle is taken from each plane's own size, so the same line serves full and halved
        // colour planes.
        const int middle = sample(made, p, plane.width / 2, plane.height / 2);
        EXPECT_NEAR(middle, expected[p], 1) << "plane " << p;
        // Only a picture that starts right of x = 0 leaves the corner to the border. Black there
        // is luma 16 with neutral colour 128, and must be exact.
        if (frame.picture.x > 0)
          EXPECT_EQ(sample(made, p, 0, 0), p == 0 ? 16 : 128) << "plane " << p;
      }
    }
}

// With even blocks at even places each 2×2 colour sample of 4:2:0 is the colour of the one
// display pixel it lies in, and the luma is 4:4:4's: the outlines keep their colours.
TEST(CaptureVideoPicture, FourTwoZeroColourIsEachDisplayPixelsOwn) {
  const std::vector<std::uint8_t> rgb = noise_picture(11);
  const frame_case even_frames[] = {
      {"scale 2", capture::scaled_video_frame(2)},
      {"scale 4", capture::scaled_video_frame(4)},
      {"2560x1440, 6x at x = 320", capture::sized_video_frame(2560, 1440)},
  };
  for (const frame_case &c : even_frames) {
    SCOPED_TRACE(c.name);
    const capture::video_frame &frame = c.frame;
    made_picture half = make_one(frame, capture::picture_format::yuv420, rgb, 1);
    made_picture full = make_one(frame, capture::picture_format::yuv444, rgb, 1);
    // One full luma plane and two colour planes of a quarter its size: 5,529,600 bytes at
    // 2560x1440.
    ASSERT_EQ(half.bytes.size(), std::size_t(frame.width) * std::size_t(frame.height) * 3 / 2);
    int wrong = 0;
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x) {
        wrong += sample(half, 0, x, y) != sample(full, 0, x, y);
        // Compares one halved sample with all four 4:4:4 samples of its block. For x = 5, y = 2
        // that is (2, 1) against (4, 2), (5, 2), (4, 3) and (5, 3), so a block of mixed colours
        // fails too.
        for (int p = 1; p < 3; ++p)
          for (int corner = 0; corner < 4; ++corner)
            wrong += sample(half, p, x / 2, y / 2) !=
                     sample(full, p, x / 2 * 2 + corner % 2, y / 2 * 2 + corner / 2);
      }
    EXPECT_EQ(wrong, 0);
  }
}

// A pipe refers to a picture's pages until it is read: each stays as it was made while the
// pictures made after it are fewer bytes than the pipe may hold.
TEST(CaptureVideoPicture, APictureStaysAsMadeUntilThePipeCanHoldNoneOfIt) {
  const capture::video_frame frame = capture::scaled_video_frame(1);
  const std::size_t bytes = display_pixels * 3;
  for (std::size_t pipe_bytes : {std::size_t(0), bytes / 2, bytes, 5 * bytes / 2, 4 * bytes}) {
    SCOPED_TRACE("a pipe of " + std::to_string(pipe_bytes) + " bytes");
    capture::picture_maker maker;
    capture::start_picture_maker(maker, frame, capture::picture_format::yuv444, 1, pipe_bytes);
    // The pointers as returned, beside copies taken at once: a later difference means the maker
    // wrote over that picture.
    std::vector<const std::uint8_t *> made;
    std::vector<std::vector<std::uint8_t>> as_made;
    for (int n = 0; n < 12; ++n) {
      // Red rises from 0 to 220 while blue falls from 255 to 35, so no two pictures are alike and
      // an overwrite cannot go unnoticed.
      made.push_back(capture::make_video_picture(
          maker, uniform_picture(std::uint8_t(n * 20), 0, std::uint8_t(255 - n * 20)).data()));
      as_made.emplace_back(made.back(), made.back() + bytes);
      // Walks back while the pictures between the earlier one and the newest come to fewer bytes
      // than the pipe. With two and a half pictures of pipe, n - 1, n - 2 and n - 3 must be intact
      // and n - 4 may be gone; with none, nothing is compared.
      for (int earlier = n - 1; earlier >= 0 && (n - 1 - earlier) * bytes < pipe_bytes; --earlier)
        EXPECT_EQ(
            std::memcmp(made[std::size_t(earlier)], as_made[std::size_t(earlier)].data(), bytes), 0)
            << "picture " << earlier << " was changed after " << n - earlier << " more were made";
    }
    capture::stop_picture_maker(maker);
  }
}

} // namespace
