// The SDL host on a real X server (Xvfb): the window, what reaches the screen, and input.
#include "host/picture_place.h"
#include "host/pixel_conversion.h"
#include "host/sdl/sdl_host.h"
#include "host/sdl/sdl_input.h"
#include "host/vertical_blanks.h"
#include "support/files.h"
#include "support/xvfb_server.h"
#include "support/xvfb_suite.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::input_message;
using platform::pixel_layout;
using platform::sdl_host;
using platform::sdl_host_settings;
using test_support::xvfb_server;
using clock_type = std::chrono::steady_clock;

TEST(SdlHostTimeline, TheNextBlankIsTheFirstOnTheSteadyTimelineAfterNow) {
  const clock_type::time_point origin{std::chrono::seconds(1000)};
  struct blank_case {
    int hz;
    std::int64_t now_ns; // after the origin
    std::int64_t expected_ns;
  };
  const blank_case cases[] = {
      {60, 0, 16'666'667}, // exactly on a blank: the next one
      {60, 1, 16'666'667},
      {60, 16'666'666, 16'666'667},
      {60, 16'666'667, 33'333'334},     // blank 2 is at ceil(2/60 s)
      {60, 999'999'999, 1'000'000'000}, // blank 60 is a whole second: no drift
      {60, 1'000'000'000, 1'016'666'667},
      {60, 3'600'000'000'000, 3'600'016'666'667}, // an hour later, still on the grid
      {50, 25'000'000, 40'000'000},
      {1, 500'000'000, 1'000'000'000},
      {1000, 1'500'000, 2'000'000},
  };
  for (const blank_case &c : cases) {
    auto next =
        platform::next_vertical_blank(origin, origin + std::chrono::nanoseconds(c.now_ns), c.hz);
    EXPECT_EQ((next - origin).count(), std::chrono::nanoseconds(c.expected_ns).count())
        << c.hz << " Hz at " << c.now_ns << " ns";
  }
  EXPECT_EQ(platform::next_vertical_blank(origin, origin - 5s, 60), origin);
}

// The sharp picture against a reference in floating point, from pictures of random colours:
// within three levels in every channel, and each unblended pixel exactly its display pixel.
TEST(SdlHostScale, TheSharpPictureIsTheEnlargementFilteredLinearlyDown) {
  const std::pair<int, int> outputs[] = {{1920, 1080}, {1366, 768}, {641, 481}, {1000, 2000}};
  std::vector<std::uint32_t> source(320 * 240);
  std::uint32_t seed = 12345;
  for (std::uint32_t &pixel : source)
    pixel = (seed = seed * 1664525u + 1013904223u) >> 8;
  for (auto [output_width, output_height] : outputs) {
    platform::picture_place place = platform::place_picture(platform::scaling_mode::sharp,
                                                            output_width, output_height, 320, 240);
    std::vector<std::uint32_t> target(std::size_t(place.width) * std::size_t(place.height));
    platform::sharp_scale(source.data(), 320, 240, place, target.data(), place.width * 4);
    auto taps = [&](int at, int size, int display_size, int &first, int &second) {
      const int enlarged = display_size * place.block;
      double centre = std::clamp((at + 0.5) * enlarged / size - 0.5, 0.0, double(enlarged - 1));
      int left = int(centre), right = std::min(left + 1, enlarged - 1);
      first = left / place.block;
      second = right / place.block;
      return centre - left;
    };
    int worst = 0;
    for (int y = 0; y < place.height; ++y) {
      int top, bottom;
      double row_weight = taps(y, place.height, 240, top, bottom);
      for (int x = 0; x < place.width; ++x) {
        int left, right;
        double column_weight = taps(x, place.width, 320, left, right);
        std::uint32_t got = target[std::size_t(y) * std::size_t(place.width) + std::size_t(x)];
        for (int shift : {0, 8, 16}) {
          auto at = [&](int sx, int sy) {
            return double((source[std::size_t(sy) * 320 + sx] >> shift) & 0xFF);
          };
          double expected =
              (at(left, top) * (1 - column_weight) + at(right, top) * column_weight) *
                  (1 - row_weight) +
              (at(left, bottom) * (1 - column_weight) + at(right, bottom) * column_weight) *
                  row_weight;
          worst = std::max(worst, int(std::abs(double((got >> shift) & 0xFF) - expected) + 0.5));
        }
        if (left == right && top == bottom) {
          ASSERT_EQ(got, source[std::size_t(top) * 320 + left]) << x << "," << y;
        }
      }
    }
    EXPECT_LE(worst, 3) << output_width << "x" << output_height; // 256ths, rounded down twice
  }
}

TEST(SdlHostFrames, EverySixteenBitValueWidensByRepeatingItsTopBits) {
  for (pixel_layout layout : {pixel_layout::rgb565, pixel_layout::rgb555}) {
    std::vector<std::uint8_t> bytes(65536 * 2);
    for (std::uint32_t value = 0; value < 65536; ++value) {
      bytes[value * 2] = value & 0xFF;
      bytes[value * 2 + 1] = value >> 8;
    }
    std::vector<std::uint32_t> widened(65536);
    platform::convert_to_xrgb8888({bytes.data(), 512, 256, 256, layout}, widened.data());
    int green_bits = layout == pixel_layout::rgb565 ? 6 : 5;
    auto widen = [](std::uint32_t channel, int bits) {
      return (channel << (8 - bits)) | (channel >> (2 * bits - 8));
    };
    for (std::uint32_t value = 0; value < 65536; ++value) {
      std::uint32_t blue = value & 0x1F, green = (value >> 5) & ((1u << green_bits) - 1),
                    red = (value >> (5 + green_bits)) & 0x1F;
      std::uint32_t expected =
          (widen(red, 5) << 16) | (widen(green, green_bits) << 8) | widen(blue, 5);
      ASSERT_EQ(widened[value], expected) << int(layout) << " value " << value;
    }
  }
  std::uint8_t bgr[] = {0x56, 0x34, 0x12, 9, 9, 9, 9, 9, 0xBA, 0xDC, 0xFE}; // rows 8 bytes apart
  std::uint32_t pixels[2];
  platform::convert_to_xrgb8888({bgr, 8, 1, 2, pixel_layout::rgb888}, pixels);
  EXPECT_EQ(pixels[0], 0x123456u);
  EXPECT_EQ(pixels[1], 0xFEDCBAu);
}

TEST(SdlHostFrames, ATexturesWiderPitchGetsEveryRowAtItsPlaceAndNothingBetween) {
  // Two rows of three pixels into a texture whose rows are five words apart.
  const std::uint8_t rgb565[] = {0x00, 0xF8, 0xE0, 0x07, 0x1F, 0x00,  // red, green, blue
                                 0xFF, 0xFF, 0x00, 0x00, 0x1F, 0xF8}; // white, black, magenta
  const std::uint8_t bgr[] = {0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00,
                              0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0xFF};
  const platform::pixel_buffer sources[] = {
      {const_cast<std::uint8_t *>(rgb565), 6, 3, 2, pixel_layout::rgb565},
      {const_cast<std::uint8_t *>(bgr), 9, 3, 2, pixel_layout::rgb888}};
  for (const platform::pixel_buffer &source : sources) {
    std::vector<std::uint32_t> texture(10, 0xDEADBEEF);
    platform::convert_to_xrgb8888(source, texture.data(), 5 * 4);
    const std::vector<std::uint32_t> expected = {0xFF0000,   0x00FF00,  0x0000FF, 0xDEADBEEF,
                                                 0xDEADBEEF, 0xFFFFFF,  0x000000, 0xFF00FF,
                                                 0xDEADBEEF, 0xDEADBEEF};
    EXPECT_EQ(texture, expected) << int(source.layout);
  }
}

// Without a display SDL falls back to a driver that shows nothing; the host takes one only
// when the user named it.
TEST(SdlHostStart, WithoutADisplayOnlyADriverTheUserNamesIsTaken) {
  struct driver_case {
    const char *named; // SDL_VIDEODRIVER, null for unset
    bool started;
  };
  const driver_case cases[] = {
      {nullptr, false}, {"x11", false},          {"offscreen", true},    {"OFFSCREEN", true},
      {"dummy", true},  {"x11,offscreen", true}, {"x11,wayland", false}, {"offscreenx", false},
  };
  const char *changed[] = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "XDG_RUNTIME_DIR"};
  std::vector<std::pair<std::string, std::string>> saved;
  for (const char *name : changed)
    if (const char *value = std::getenv(name))
      saved.emplace_back(name, value);
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  setenv("XDG_RUNTIME_DIR", testing::TempDir().c_str(), 1);
  for (const driver_case &c : cases) {
    SCOPED_TRACE(c.named ? c.named : "(unset)");
    if (c.named)
      setenv("SDL_VIDEODRIVER", c.named, 1);
    else
      unsetenv("SDL_VIDEODRIVER");
    sdl_host host({});
    std::string error;
    EXPECT_EQ(host.start(error), c.started) << error;
    EXPECT_EQ(error.empty(), c.started) << error;
  }
  for (const char *name : changed)
    unsetenv(name);
  for (const auto &[name, value] : saved)
    setenv(name.c_str(), value.c_str(), 1);
}

std::vector<input_message> g_posted;
void record_input(UINT message, WPARAM wParam, LPARAM lParam) {
  g_posted.push_back({message, wParam, lParam});
}

HWND intro_window() { return reinterpret_cast<HWND>(std::uintptr_t(0x1000)); }

// A 320×240 front buffer whose every pixel differs from its neighbours, so a shifted or
// mis-scaled copy cannot match.
struct test_frame {
  pixel_layout layout;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> rgb; // what each pixel should look like on a 24-bit screen
  platform::pixel_buffer buffer() {
    return {bytes.data(), 320 * platform::bytes_per_pixel(layout), 320, 240, layout};
  }
};

test_frame make_frame(pixel_layout layout) {
  // Channels of 0 and 255 only, so the 16-bit layouts show them exactly.
  static const std::uint32_t full_colours[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF,
                                               0xFFFF00, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
  static const std::uint32_t any_colours[] = {0x123456, 0xFEDCBA, 0x00FF00, 0x010203,
                                              0x800000, 0x008000, 0x000080, 0xFFFFFF};
  const std::uint32_t *colours = layout == pixel_layout::rgb888 ? any_colours : full_colours;
  test_frame frame{layout, {}, {}};
  int bytes = platform::bytes_per_pixel(layout);
  frame.bytes.resize(320 * 240 * bytes);
  frame.rgb.resize(320 * 240);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      std::uint32_t rgb = colours[(x * 3 + y * 5 + (x * y) % 7) % 8];
      std::uint32_t value = platform::encode_rgb(layout, rgb >> 16, (rgb >> 8) & 0xFF, rgb & 0xFF);
      for (int b = 0; b < bytes; ++b)
        frame.bytes[(y * 320 + x) * bytes + b] = (value >> (8 * b)) & 0xFF;
      frame.rgb[y * 320 + x] = rgb;
    }
  return frame;
}

class SdlHostOnXvfb : public xvfb_suite {
protected:
  void SetUp() override {
    xvfb_suite::SetUp();
    g_posted.clear();
  }

  std::unique_ptr<sdl_host> start_host(sdl_host_settings settings = {}) {
    auto host = std::make_unique<sdl_host>(settings);
    host->set_input_sink(&record_input);
    std::string error;
    EXPECT_TRUE(host->start(error)) << error;
    return host;
  }

  // The intro's window, as CreateWindowExA makes it.
  void create_window(sdl_host &host) {
    host.window_created(intro_window(), host.desktop_width(), host.desktop_height());
  }

  // The intro's window and its exclusive 320×240 display, as DirectDraw sets them up.
  std::unique_ptr<sdl_host> start_host_with_display(int bpp = 24, sdl_host_settings settings = {}) {
    auto host = start_host(settings);
    create_window(*host);
    host->take_display(320, 240, bpp);
    return host;
  }

  // Presents `frame` (as Flip does, again and again) until `done` or a time limit.
  template <typename Predicate>
  bool present_until(sdl_host &host, test_frame &frame, Predicate done) {
    auto end = clock_type::now() + 10s;
    while (!done()) {
      if (clock_type::now() > end)
        return false;
      host.present(frame.buffer());
      std::this_thread::sleep_for(10ms);
    }
    return true;
  }

  // The screen shows `frame` scaled 3× at (32, 24) with black around it; the first difference
  // when it does not.
  std::string difference_from_expected(const std::vector<std::uint32_t> &screen,
                                       const test_frame &frame) {
    if (screen.size() != 1024u * 768u)
      return "no screen";
    for (int y = 0; y < 768; ++y)
      for (int x = 0; x < 1024; ++x) {
        bool inside = x >= 32 && x < 992 && y >= 24 && y < 744;
        std::uint32_t expected = inside ? frame.rgb[(y - 24) / 3 * 320 + (x - 32) / 3] : 0;
        std::uint32_t seen = screen[std::size_t(y) * 1024 + x];
        if (seen != expected) {
          char text[96];
          std::snprintf(text, sizeof text, "(%d, %d) is %06X, expected %06X", x, y, seen, expected);
          return text;
        }
      }
    return "";
  }
};

TEST_F(SdlHostOnXvfb, TheWindowCoversTheDesktopAndShowsTheDisplayCentredAtAWholeScale) {
  auto host = start_host();
  EXPECT_EQ(host->desktop_width(), 1024);
  EXPECT_EQ(host->desktop_height(), 768);
  create_window(*host);
  ASSERT_NE(host->window(), nullptr);
  int width = 0, height = 0, x = -1, y = -1;
  SDL_GetWindowSize(host->window(), &width, &height);
  SDL_GetWindowPosition(host->window(), &x, &y);
  EXPECT_EQ(width, 1024);
  EXPECT_EQ(height, 768);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, 0);
  EXPECT_TRUE(host->full_screen());
  SDL_Rect area = host->display_area();
  EXPECT_EQ(area.x, 32);
  EXPECT_EQ(area.y, 24);
  EXPECT_EQ(area.w, 960);
  EXPECT_EQ(area.h, 720);
}

TEST_F(SdlHostOnXvfb, APresentedFrameReachesTheScreenScaledByThreeInEveryLayout) {
  const std::pair<pixel_layout, int> layouts[] = {
      {pixel_layout::rgb888, 24}, {pixel_layout::rgb565, 16}, {pixel_layout::rgb555, 16}};
  for (auto [layout, bpp] : layouts) {
    SCOPED_TRACE(int(layout));
    sdl_host_settings settings;
    if (layout == pixel_layout::rgb555)
      settings.layout16 = layout;
    auto host = start_host_with_display(bpp, settings);
    EXPECT_EQ(platform::layout_for_depth(host->offer(), bpp), layout);
    test_frame frame = make_frame(layout);
    std::string difference;
    bool shown = present_until(*host, frame, [&] {
      difference = difference_from_expected(server_->capture_screen(), frame);
      return difference.empty();
    });
    EXPECT_TRUE(shown) << difference;
  }
}

TEST_F(SdlHostOnXvfb, GivingTheDisplayBackLeavesTheWindowBlack) {
  auto host = start_host_with_display();
  test_frame frame = make_frame(pixel_layout::rgb888);
  ASSERT_TRUE(present_until(*host, frame, [&] {
    return difference_from_expected(server_->capture_screen(), frame).empty();
  }));
  host->give_display_back();
  auto end = clock_type::now() + 10s;
  std::vector<std::uint32_t> screen;
  do {
    screen = server_->capture_screen();
    if (std::all_of(screen.begin(), screen.end(), [](std::uint32_t p) { return p == 0; }))
      break;
    std::this_thread::sleep_for(10ms);
  } while (clock_type::now() < end);
  EXPECT_TRUE(std::all_of(screen.begin(), screen.end(), [](std::uint32_t p) { return p == 0; }));
}

TEST_F(SdlHostOnXvfb, KeysAndClicksFromTheXServerArriveAsWindowsMessages) {
  auto host = start_host_with_display();
  test_frame frame = make_frame(pixel_layout::rgb888);
  host->present(frame.buffer());
  ASSERT_TRUE(
      test_support::run_xdotool(*server_, {"mousemove", "100", "200", "key", "Escape", "space", "a",
                                           "7", "F5", "Up", "Return", "click", "1"}));
  std::vector<input_message> downs;
  auto collect = [&] {
    downs.clear();
    for (const input_message &message : g_posted)
      if (message.message == WM_KEYDOWN || message.message == WM_LBUTTONDOWN)
        downs.push_back(message);
    return downs.size() >= 8;
  };
  ASSERT_TRUE(present_until(*host, frame, collect)) << downs.size() << " presses arrived";
  const WPARAM keys[] = {VK_ESCAPE, VK_SPACE, 'A', '7', VK_F1 + 4, VK_UP, VK_RETURN};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(downs[i].message, UINT(WM_KEYDOWN)) << i;
    EXPECT_EQ(downs[i].wParam, keys[i]) << i;
  }
  EXPECT_EQ(downs[0].lParam, LPARAM(0x00010001)); // Escape's scan code, first press
  EXPECT_EQ(downs[7].message, UINT(WM_LBUTTONDOWN));
  EXPECT_EQ(downs[7].wParam, WPARAM(MK_LBUTTON));
  EXPECT_EQ(downs[7].lParam, LPARAM((200 << 16) | 100));
  int key_ups = 0;
  for (const input_message &message : g_posted)
    key_ups += message.message == WM_KEYUP;
  EXPECT_EQ(key_ups, 7);
}

TEST_F(SdlHostOnXvfb, WaitingForInputPostsWhatTheXServerBrings) {
  auto host = start_host_with_display();
  test_frame frame = make_frame(pixel_layout::rgb888);
  host->present(frame.buffer());
  ASSERT_TRUE(test_support::run_xdotool(*server_, {"key", "space"}));
  // The wait has no end of its own: should the key never come, an event of no meaning to the
  // host ends it after a while, so that the test fails instead of hanging.
  std::atomic<bool> waiting = true;
  std::thread watchdog([&] {
    auto end = clock_type::now() + 10s;
    while (waiting) {
      if (clock_type::now() > end) {
        SDL_Event wake{};
        wake.type = SDL_USEREVENT;
        SDL_PushEvent(&wake);
      }
      std::this_thread::sleep_for(50ms);
    }
  });
  auto end = clock_type::now() + 10s;
  bool waited = true;
  while (g_posted.empty() && clock_type::now() < end && waited)
    waited = host->wait_for_input();
  waiting = false;
  watchdog.join();
  EXPECT_TRUE(waited);
  ASSERT_FALSE(g_posted.empty());
  EXPECT_EQ(g_posted[0].message, UINT(WM_KEYDOWN));
  EXPECT_EQ(g_posted[0].wParam, WPARAM(VK_SPACE));
}

TEST_F(SdlHostOnXvfb, AltEnterSwitchesBetweenWindowAndFullScreenWithoutAMessage) {
  auto host = start_host_with_display();
  test_frame frame = make_frame(pixel_layout::rgb888);
  host->present(frame.buffer());
  ASSERT_TRUE(test_support::run_xdotool(*server_, {"key", "alt+Return"}));
  ASSERT_TRUE(present_until(*host, frame, [&] { return !host->full_screen(); }));
  int width = 0, height = 0;
  auto window_is = [&](int w, int h) {
    SDL_GetWindowSize(host->window(), &width, &height);
    return width == w && height == h;
  };
  // The largest whole multiple that leaves a tenth of the desktop free: 2× on 1024×768.
  EXPECT_TRUE(present_until(*host, frame, [&] { return window_is(640, 480); }))
      << width << "x" << height;
  EXPECT_FALSE(host->display_lost());

  ASSERT_TRUE(test_support::run_xdotool(*server_, {"key", "alt+Return"}));
  ASSERT_TRUE(present_until(*host, frame, [&] { return host->full_screen(); }));
  EXPECT_TRUE(present_until(*host, frame, [&] { return window_is(1024, 768); }))
      << width << "x" << height;
  for (const input_message &message : g_posted)
    EXPECT_NE(message.wParam, WPARAM(VK_RETURN)) << "message " << message.message;
}

// The host's window under a window manager (Openbox), as on a desktop, and read back as the
// desktop's tools read it: xprop and xwininfo.
class SdlHostUnderAWindowManagerOnXvfb : public SdlHostOnXvfb {
protected:
  void SetUp() override {
    SdlHostOnXvfb::SetUp();
    manager_ = std::make_unique<test_support::window_manager>(*server_);
    ASSERT_TRUE(manager_->running());
  }
  void TearDown() override { manager_.reset(); }

  // What `tool` says of the window, such as xprop's lines of the properties named.
  std::string said_of(unsigned long window, std::vector<std::string> tool) {
    tool.insert(tool.begin() + 1, {"-id", std::to_string(window)});
    std::string output;
    EXPECT_TRUE(test_support::run_on_server(*server_, tool, &output)) << tool[0];
    return output;
  }

  std::unique_ptr<test_support::window_manager> manager_;
};

// The numbers after `label` in `text`, as xprop and xwininfo print them ("1, 1, 20, 5").
std::vector<long> numbers_after(const std::string &text, const std::string &label) {
  std::vector<long> numbers;
  std::size_t at = text.find(label);
  if (at == std::string::npos)
    return numbers;
  const char *cursor = text.c_str() + at + label.size();
  for (char *end = nullptr;; cursor = end) {
    while (*cursor == ' ' || *cursor == ',' || *cursor == ':' || *cursor == '=')
      ++cursor;
    long number = std::strtol(cursor, &end, 0);
    if (end == cursor)
      break;
    numbers.push_back(number);
  }
  return numbers;
}

TEST_F(SdlHostUnderAWindowManagerOnXvfb, AltEnterGivesADecoratedResizableWindowCentredAndBack) {
  auto host = start_host_with_display();
  test_frame frame = make_frame(pixel_layout::rgb888);
  host->present(frame.buffer());
  const unsigned long window = test_support::x11_window_of(host->window());
  ASSERT_NE(window, 0u);
  auto full_screen_state = [&] {
    return said_of(window, {"xprop", "_NET_WM_STATE"}).find("_NET_WM_STATE_FULLSCREEN") !=
           std::string::npos;
  };
  ASSERT_TRUE(present_until(*host, frame, full_screen_state));

  ASSERT_TRUE(test_support::run_xdotool(*server_, {"key", "alt+Return"}));
  // --window's size: 2× on 1024×768, the window manager's frame around it.
  std::string geometry;
  ASSERT_TRUE(present_until(*host, frame, [&] {
    geometry = said_of(window, {"xwininfo"});
    return !full_screen_state() && numbers_after(geometry, "Width") == std::vector<long>{640} &&
           numbers_after(geometry, "Height") == std::vector<long>{480};
  })) << geometry;
  // Decorated: the window manager draws a frame with a title bar, as no Motif hint forbids.
  const std::vector<long> frame_extents =
      numbers_after(said_of(window, {"xprop", "_NET_FRAME_EXTENTS"}), "=");
  ASSERT_EQ(frame_extents.size(), 4u);
  EXPECT_GT(frame_extents[2], 0) << "no title bar";
  const std::vector<long> motif = numbers_after(said_of(window, {"xprop", "_MOTIF_WM_HINTS"}), "=");
  if (motif.size() >= 3 && (motif[0] & 2))
    EXPECT_NE(motif[2], 0) << "the window asks for no decorations";
  // Resizable: no fixed size among its size hints.
  const std::string hints = said_of(window, {"xprop", "WM_NORMAL_HINTS"});
  const std::vector<long> least = numbers_after(hints, "minimum size");
  const std::vector<long> most = numbers_after(hints, "maximum size");
  EXPECT_FALSE(!least.empty() && least == most) << hints;
  // Centred: its frame's corner where a frame of the window's size would be centred.
  const long left = numbers_after(geometry, "Absolute upper-left X")[0] - frame_extents[0];
  const long top = numbers_after(geometry, "Absolute upper-left Y")[0] - frame_extents[2];
  EXPECT_NEAR(left, (1024 - 640) / 2, frame_extents[0] + frame_extents[1]) << geometry;
  EXPECT_NEAR(top, (768 - 480) / 2, frame_extents[2] + frame_extents[3]) << geometry;

  ASSERT_TRUE(test_support::run_xdotool(*server_, {"key", "alt+Return"}));
  EXPECT_TRUE(present_until(*host, frame, [&] {
    geometry = said_of(window, {"xwininfo"});
    return full_screen_state() && numbers_after(geometry, "Width") == std::vector<long>{1024} &&
           numbers_after(geometry, "Height") == std::vector<long>{768};
  })) << geometry;
  EXPECT_TRUE(host->full_screen());
}

TEST_F(SdlHostOnXvfb, WindowedSettingOpensAWindowOfAWholeMultiple) {
  sdl_host_settings settings;
  settings.windowed = true;
  auto host = start_host_with_display(24, settings);
  int width = 0, height = 0;
  SDL_GetWindowSize(host->window(), &width, &height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 480);
  EXPECT_FALSE(host->full_screen());
  SDL_Rect area = host->display_area();
  EXPECT_EQ(area.x, 0);
  EXPECT_EQ(area.y, 0);
  EXPECT_EQ(area.w, 640);
}

// A frame of stripes: red full in odd columns, green full in odd rows, blue at a quarter, so no
// pixel is black, and each screen pixel tells, channel by channel, whether it is one display
// pixel's colour or a blend of two.
test_frame stripes_frame() {
  test_frame frame{pixel_layout::rgb888, std::vector<std::uint8_t>(320 * 240 * 3),
                   std::vector<std::uint32_t>(320 * 240)};
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      std::uint32_t rgb = (x % 2 ? 0xFF0000u : 0u) | (y % 2 ? 0x00FF00u : 0u) | 0x40u;
      frame.rgb[std::size_t(y) * 320 + x] = rgb;
      std::memcpy(&frame.bytes[(std::size_t(y) * 320 + x) * 3], &rgb, 3); // B, G, R
    }
  return frame;
}

// What a line of screen pixels across the picture shows of the stripes, read from one channel:
// its runs of one display pixel's colour, with how many blended pixels follow each. Empty where
// anything else is seen.
struct stripe_run {
  int start, length, blended_after;
  bool full;
};
std::vector<stripe_run> stripe_runs(const std::vector<std::uint8_t> &line) {
  std::vector<stripe_run> runs;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const bool pure = line[i] <= 2 || line[i] >= 253;
    if (!pure) {
      if (runs.empty())
        return {};
      ++runs.back().blended_after;
      continue;
    }
    const bool full = line[i] >= 253;
    if (!runs.empty() && runs.back().full == full && runs.back().blended_after == 0)
      ++runs.back().length;
    else
      runs.push_back({int(i), 1, 0, full});
  }
  return runs;
}

// Whether the runs are 320 display pixels in turn, each a block of `low` to `high` screen pixels
// counting the blended pixels after it, with at most one blended pixel between two; else what
// is wrong.
std::string blocks_wrong(const std::vector<stripe_run> &runs, int count, int low, int high) {
  if (int(runs.size()) != count)
    return std::to_string(runs.size()) + " blocks instead of " + std::to_string(count);
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const stripe_run &run = runs[i];
    int size = run.length + run.blended_after;
    if (run.full != (i % 2 == 1) || run.blended_after > 1 ||
        (i + 1 < runs.size() && (size < low || size > high)))
      return "block " + std::to_string(i) + " at " + std::to_string(run.start) + ": " +
             std::to_string(run.length) + " pixels and " + std::to_string(run.blended_after) +
             " blended";
  }
  return "";
}

// A 1920×1080 screen of its own, a 1080p monitor's, where the whole multiple leaves a border.
class SharpScalingOnXvfb : public xvfb_1080p_suite {
protected:
  std::unique_ptr<sdl_host> start(platform::scaling_mode mode, bool windowed) {
    sdl_host_settings settings;
    settings.scaling = mode;
    settings.windowed = windowed;
    auto host = std::make_unique<sdl_host>(settings);
    std::string error;
    EXPECT_TRUE(host->start(error)) << error;
    host->window_created(intro_window(), host->desktop_width(), host->desktop_height());
    host->take_display(320, 240, 24);
    return host;
  }

  // Presents `frame` until the screen shows it over `area` (screen pixels), black beside it;
  // the last screenshot.
  std::vector<std::uint32_t> shown(sdl_host &host, test_frame &frame, SDL_Rect area) {
    std::vector<std::uint32_t> screen;
    auto end = clock_type::now() + 10s;
    while (clock_type::now() < end) {
      host.present(frame.buffer());
      screen = server_->capture_screen();
      auto at = [&](int x, int y) { return screen[std::size_t(y) * 1920 + std::size_t(x)]; };
      if (screen.size() == 1920u * 1080u && at(area.x, area.y) != 0 &&
          at(area.x + area.w - 1, area.y + area.h - 1) != 0 &&
          (area.x == 0 || at(area.x - 1, area.y) == 0) &&
          (area.x + area.w >= 1920 || at(area.x + area.w, area.y) == 0))
        break;
      std::this_thread::sleep_for(20ms);
    }
    return screen;
  }
};

// Full screen on 1080p, sharp: the picture 1440×1080 at x = 240, black beside it; each display
// pixel 4 or 5 screen pixels each way with at most one blended pixel between two, and every
// unblended pixel the colour a nearest-neighbour enlargement puts there.
TEST_F(SharpScalingOnXvfb, FullScreenSharpFillsTheHeightWithEvenBlocks) {
  auto host = start(platform::scaling_mode::sharp, false);
  SDL_Rect area = host->display_area();
  EXPECT_EQ(area.x, 240);
  EXPECT_EQ(area.y, 0);
  EXPECT_EQ(area.w, 1440);
  EXPECT_EQ(area.h, 1080);
  test_frame frame = stripes_frame();
  std::vector<std::uint32_t> screen = shown(*host, frame, {240, 0, 1440, 1080});
  ASSERT_EQ(screen.size(), 1920u * 1080u);
  auto at = [&](int x, int y) { return screen[std::size_t(y) * 1920 + std::size_t(x)]; };
  int lit_beside = 0;
  for (int y = 0; y < 1080; ++y)
    for (int x : {0, 239, 1680, 1919})
      lit_beside += at(x, y) != 0;
  EXPECT_EQ(lit_beside, 0);
  for (int x = 240; x < 1680; x += 7) {
    std::vector<std::uint8_t> column;
    for (int y = 0; y < 1080; ++y)
      column.push_back(std::uint8_t(at(x, y) >> 8));
    std::string wrong = blocks_wrong(stripe_runs(column), 240, 4, 5);
    ASSERT_EQ(wrong, "") << "column " << x;
  }
  for (int y = 0; y < 1080; y += 7) {
    std::vector<std::uint8_t> row;
    for (int x = 240; x < 1680; ++x)
      row.push_back(std::uint8_t(at(x, y) >> 16));
    std::string wrong = blocks_wrong(stripe_runs(row), 320, 4, 5);
    ASSERT_EQ(wrong, "") << "row " << y;
  }
  int unblended = 0, unlike_nearest = 0;
  for (int y = 0; y < 1080; ++y)
    for (int x = 240; x < 1680; ++x) {
      std::uint32_t seen = at(x, y);
      auto pure = [](std::uint32_t channel) { return channel <= 2 || channel >= 253; };
      if (!pure((seen >> 16) & 0xFF) || !pure((seen >> 8) & 0xFF))
        continue;
      ++unblended;
      std::uint32_t nearest = frame.rgb[std::size_t(y * 240 / 1080) * 320 + (x - 240) * 320 / 1440];
      unlike_nearest += (seen & 0xF0F0F0) != (nearest & 0xF0F0F0);
    }
  EXPECT_GT(unblended, 1440 * 1080 / 2);
  EXPECT_EQ(unlike_nearest, 0);
}

// Alt+Enter switches to a window and back, and the picture stays sharp in both.
TEST_F(SharpScalingOnXvfb, AltEnterKeepsTheScaling) {
  auto host = start(platform::scaling_mode::sharp, false);
  test_frame frame = stripes_frame();
  auto area_becomes = [&](SDL_Rect expected) {
    SDL_Rect area{};
    for (auto end = clock_type::now() + 10s; clock_type::now() < end;) {
      host->present(frame.buffer());
      area = host->display_area();
      if (area.x == expected.x && area.y == expected.y && area.w == expected.w &&
          area.h == expected.h)
        return std::string();
      std::this_thread::sleep_for(20ms);
    }
    return std::to_string(area.x) + "," + std::to_string(area.y) + " " + std::to_string(area.w) +
           "x" + std::to_string(area.h);
  };
  EXPECT_EQ(area_becomes({240, 0, 1440, 1080}), "");
  ASSERT_TRUE(test_support::run_xdotool(*server_, {"key", "alt+Return"}));
  EXPECT_EQ(area_becomes({0, 0, 1280, 960}), ""); // the window: 4x, a whole multiple
  ASSERT_FALSE(host->full_screen());
  SDL_SetWindowSize(host->window(), 1000, 700);
  EXPECT_EQ(area_becomes({33, 0, 933, 700}), "");
  ASSERT_TRUE(test_support::run_xdotool(*server_, {"key", "alt+Return"}));
  EXPECT_EQ(area_becomes({240, 0, 1440, 1080}), "");
  EXPECT_TRUE(host->full_screen());
}

// A window follows its size: the largest whole multiple in `whole`, the largest 4:3 in `sharp`,
// centred in it on black.
TEST_F(SharpScalingOnXvfb, AResizedWindowsPictureFollowsItsSizeInEitherMode) {
  struct resize_case {
    platform::scaling_mode mode;
    int width, height;
    SDL_Rect expected; // within the window
  };
  const resize_case cases[] = {
      {platform::scaling_mode::whole, 1000, 700, {180, 110, 640, 480}},
      {platform::scaling_mode::sharp, 1000, 700, {33, 0, 933, 700}},
      {platform::scaling_mode::whole, 1700, 800, {370, 40, 960, 720}},
      {platform::scaling_mode::sharp, 1700, 800, {316, 0, 1067, 800}},
  };
  for (const resize_case &c : cases) {
    SCOPED_TRACE((c.mode == platform::scaling_mode::sharp ? "sharp " : "whole ") +
                 std::to_string(c.width) + "x" + std::to_string(c.height));
    auto host = start(c.mode, true);
    ASSERT_FALSE(host->full_screen());
    SDL_SetWindowSize(host->window(), c.width, c.height);
    SDL_SetWindowPosition(host->window(), 0, 0); // all of it on the screen
    test_frame frame = stripes_frame();
    SDL_Rect area{};
    for (auto end = clock_type::now() + 10s; clock_type::now() < end;) {
      host->present(frame.buffer());
      area = host->display_area();
      if (area.w == c.expected.w)
        break;
      std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(area.x, c.expected.x);
    EXPECT_EQ(area.y, c.expected.y);
    EXPECT_EQ(area.w, c.expected.w);
    EXPECT_EQ(area.h, c.expected.h);
    int left = 0, top = 0;
    SDL_GetWindowPosition(host->window(), &left, &top);
    std::vector<std::uint32_t> screen =
        shown(*host, frame, {left + area.x, top + area.y, area.w, area.h});
    ASSERT_EQ(screen.size(), 1920u * 1080u);
    auto at = [&](int x, int y) { return screen[std::size_t(y) * 1920 + std::size_t(x)]; };
    // The picture's corners are lit, and the window black just beside it.
    const int x0 = left + area.x, y0 = top + area.y;
    EXPECT_NE(at(x0, y0), 0u);
    EXPECT_NE(at(x0 + area.w - 1, y0 + area.h - 1), 0u);
    if (area.x > 0) {
      EXPECT_EQ(at(x0 - 1, y0 + area.h / 2), 0u);
    }
    if (area.y > 0) {
      EXPECT_EQ(at(x0 + area.w / 2, y0 - 1), 0u);
    }
    std::vector<std::uint8_t> row;
    for (int x = x0; x < x0 + area.w; ++x)
      row.push_back(std::uint8_t(at(x, y0 + area.h / 2 + 1) >> 16));
    // Whole: every block the same size; sharp: the scale's floor or ceiling.
    int low = area.w / 320, high = (area.w + 319) / 320;
    EXPECT_EQ(blocks_wrong(stripe_runs(row), 320, low, high), "");
  }
}

TEST_F(SdlHostOnXvfb, TheDisplayIsLostOnlyWhenAFocusItHadGoesWhileFullScreen) {
  enum focus { gained, lost };
  struct focus_case {
    const char *what;
    std::vector<std::vector<focus>> batches; // the focus events SDL has for each present
    bool windowed;
    bool display_taken;
    bool lost;
  };
  const focus_case cases[] = {
      {"focus gained then lost", {{gained}, {lost}}, false, true, true},
      {"lost for good", {{gained}, {lost}, {gained}}, false, true, true},
      {"lost without having been gained", {{lost}}, false, true, false},
      {"gained only", {{gained}}, false, true, false},
      {"in a window", {{gained}, {lost}}, true, true, false},
      {"before the display is taken", {{gained}, {lost}}, false, false, false},
      // As a Wayland compositor does when a keyboard is added or its layout changes.
      {"lost and given back at once", {{gained}, {lost, gained}}, false, true, false},
      {"given back, then lost", {{gained}, {lost, gained}, {lost}}, false, true, true},
  };
  test_frame frame = make_frame(pixel_layout::rgb888);
  for (const focus_case &c : cases) {
    SCOPED_TRACE(c.what);
    sdl_host_settings settings;
    settings.windowed = c.windowed;
    auto host = start_host(settings);
    create_window(*host);
    auto deliver = [&](const std::vector<focus> &batch) {
      for (focus f : batch) {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = SDL_GetWindowID(host->window());
        event.window.event =
            f == gained ? SDL_WINDOWEVENT_FOCUS_GAINED : SDL_WINDOWEVENT_FOCUS_LOST;
        SDL_PushEvent(&event);
      }
      host->present(frame.buffer());
    };
    // Whatever the X server says about focus first, before the display is taken, loses nothing;
    // then the window starts without focus.
    for (int i = 0; i < 30; ++i) {
      host->present(frame.buffer());
      std::this_thread::sleep_for(10ms);
    }
    deliver({lost});
    EXPECT_FALSE(host->display_lost());
    if (c.display_taken)
      host->take_display(320, 240, 24);
    for (const std::vector<focus> &batch : c.batches)
      deliver(batch);
    EXPECT_EQ(host->display_lost(), c.lost);
  }
}

TEST_F(SdlHostOnXvfb, FocusTakenAwayOnTheXServerLosesTheDisplayForGood) {
  auto host = start_host_with_display();
  test_frame frame = make_frame(pixel_layout::rgb888);
  unsigned long window = test_support::x11_window_of(host->window());
  ASSERT_NE(window, 0u);
  test_support::x_client other(*server_);
  ASSERT_TRUE(other.connected());
  // The window gets the focus, as a window manager would give it; then another client's window
  // takes it, as Alt+Tab would.
  other.focus(window);
  for (int i = 0; i < 30; ++i) { // SDL settles a focus change after a short delay
    host->present(frame.buffer());
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(host->display_lost());
  other.focus(other.own_window());
  EXPECT_TRUE(present_until(*host, frame, [&] { return host->display_lost(); }));
  other.focus(window);
  for (int i = 0; i < 30; ++i) {
    host->present(frame.buffer());
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(host->display_lost());
}

// Whether this process has forked a copy of itself (SDL shows its box from one), found without
// allocating: the kernel's list of the main thread's children, and each one's executable.
bool has_forked_copy(const char *own_executable) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/children", int(getpid()));
  int file = open(path, O_RDONLY);
  if (file < 0)
    return false;
  char list[512];
  ssize_t got = read(file, list, sizeof list - 1);
  close(file);
  if (got <= 0)
    return false;
  list[got] = '\0';
  for (char *at = list; *at;) {
    long child = std::strtol(at, &at, 10);
    if (child <= 0)
      break;
    char link[64], executable[4096];
    std::snprintf(link, sizeof link, "/proc/%ld/exe", child);
    ssize_t length = readlink(link, executable, sizeof executable - 1);
    if (length > 0) {
      executable[length] = '\0';
      if (std::strcmp(executable, own_executable) == 0)
        return true;
    }
    while (*at == ' ')
      ++at;
  }
  return false;
}

// Waits until every other thread of this process has been asleep in each of a few samples 10 ms
// apart: a thread that was preempted inside the allocator, or is still finishing the last frame
// (the renderer's threads may be), is runnable, not asleep. At most five seconds; says whether it
// saw them quiet.
bool other_threads_quiet() {
  const int own_thread = int(gettid());
  int quiet_samples = 0;
  for (auto end = clock_type::now() + 5s; clock_type::now() < end;) {
    bool all_asleep = true;
    DIR *tasks = opendir("/proc/self/task");
    if (!tasks)
      return false;
    while (dirent *task = readdir(tasks)) {
      const int thread = std::atoi(task->d_name);
      if (thread <= 0 || thread == own_thread)
        continue;
      // Empty if the thread has ended; the state follows the name, which is in parentheses.
      const std::string stat =
          test_support::read_file(std::string("/proc/self/task/") + task->d_name + "/stat");
      const std::size_t name_end = stat.rfind(')');
      if (name_end != std::string::npos && stat.compare(name_end, 3, ") S") != 0)
        all_asleep = false;
    }
    closedir(tasks);
    quiet_samples = all_asleep ? quiet_samples + 1 : 0;
    if (quiet_samples == 3)
      return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST_F(SdlHostOnXvfb, TheMessageBoxIsARealWindowThatReturnEnds) {
  auto host = start_host_with_display();
  host->give_display_back(); // as the error path does before its box
  // The box blocks until the user answers it. The user here is another client that finds the
  // box by its caption, and xdotool: it gives the box the focus and presses Return, again and
  // again until the box is gone, since a busy machine may show the box before it listens for
  // keys. A box that outlives all that is killed, so the test ends whatever happens.
  std::atomic<bool> box_returned = false;
  std::atomic<bool> box_killed = false;
  char own_executable[4096] = {};
  readlink("/proc/self/exe", own_executable, sizeof own_executable - 1);
  std::thread user([&] {
    // SDL shows the box from a copy of this process that it forks. A thread that allocates while
    // the fork happens can leave the copy's allocator locked (the sanitizer's, for one), and the
    // box then never comes: the user waits for the copy before it looks for the box, and the box
    // is asked for only once every other thread is asleep.
    for (auto wait_end = clock_type::now() + 10s;
         !box_returned && !has_forked_copy(own_executable) && clock_type::now() < wait_end;)
      std::this_thread::sleep_for(20ms);
    test_support::x_client client(*server_);
    auto end = clock_type::now() + 60s;
    while (!box_returned) {
      unsigned long box = client.find_window("Brevantic box test");
      if (box && clock_type::now() < end) {
        test_support::run_xdotool(
            *server_, {"windowfocus", "--sync", std::to_string(box), "key", "Return"}, 5000);
      } else if (box) {
        box_killed = true;
        test_support::run_xdotool(*server_, {"windowkill", std::to_string(box)}, 5000);
      }
      std::this_thread::sleep_for(200ms);
    }
  });
  EXPECT_TRUE(other_threads_quiet());
  bool shown = host->show_message_box("Brevantic box test",
                                      "Error: -> SetDisplayMode <-\n\n\nDirectX Error:");
  box_returned = true;
  user.join();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(box_killed) << "the box never took Return";
}

TEST(SdlHostMessageBox, ABoxTheXServerCannotShowIsSaidInOneLine) {
  // SDL's box needs the X core fonts; an X server with only its built-in fonts has none of them.
  test_support::xvfb_server server(640, 480, {"-fp", "built-ins"});
  ASSERT_FALSE(server.name().empty()) << server.error();
  setenv("DISPLAY", server.name().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  sdl_host host({});
  std::string error;
  ASSERT_TRUE(host.start(error)) << error;
  testing::internal::CaptureStderr();
  bool shown = host.show_message_box("Brevantic box test", "no fonts");
  std::string said = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(shown);
  EXPECT_EQ(said.rfind("brevantic-intro: cannot show the message box: ", 0), 0u) << said;
  EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  EXPECT_EQ(said.back(), '\n');
}

TEST_F(SdlHostOnXvfb, TheWindowManagersCloseBecomesOneCloseMessage) {
  auto host = start_host_with_display();
  test_frame frame = make_frame(pixel_layout::rgb888);
  SDL_Event close{};
  close.type = SDL_WINDOWEVENT;
  close.window.windowID = SDL_GetWindowID(host->window());
  close.window.event = SDL_WINDOWEVENT_CLOSE;
  SDL_PushEvent(&close);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  host->present(frame.buffer());
  int closes = 0;
  for (const input_message &message : g_posted)
    closes += message.message == WM_CLOSE;
  EXPECT_EQ(closes, 1);
}

TEST_F(SdlHostOnXvfb, TheRefreshPacesVerticalBlanksWhateverTheMonitor) {
  sdl_host_settings settings;
  settings.refresh_hz = 1000; // keeps the test short; the timeline is tested above
  auto host = start_host(settings);
  auto before = clock_type::now();
  for (int i = 0; i < 20; ++i)
    host->wait_vertical_blank();
  // Twenty blanks of a 1000 Hz display take at least 19 ms, whatever the real monitor does.
  EXPECT_GE(clock_type::now() - before, 19ms);
}

} // namespace
