// The stand-in over the SDL host on a real X server: a window made by CreateWindowExA, frames
// drawn and flipped through DirectDraw, input read back through the message queue; and the
// built executable run as a user runs it.
#include "host/sdl/sdl_host.h"
#include "support/flipping_chain.h"
#include "support/intro_process.h"
#include "support/opening_frames.h"
#include "support/show_model.h"
#include "support/whole_run.h"
#include "support/xvfb_server.h"
#include "support/xvfb_suite.h"
#include "user32/input.h"

#include <ddraw.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <set>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

using namespace std::chrono_literals;
using test_support::opening_at_24_bits;
using test_support::view_shown;
using test_support::xvfb_server;
using clock_type = std::chrono::steady_clock;

LRESULT CALLBACK plain_window_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

class StandInOnXvfb : public xvfb_suite {};

// The intro's own way onto the screen: its window, exclusive mode, the flipping chain.
struct directdraw_screen {
  HWND window = nullptr;
  IDirectDraw *ddraw = nullptr;
  IDirectDraw2 *ddraw2 = nullptr;
  IDirectDrawSurface *primary = nullptr;
  IDirectDrawSurface *back = nullptr;
  IDirectDrawSurface *block = nullptr; // 30×30, for a second colour
  DWORD green_mask = 0;

  HRESULT open(const char *class_name, DWORD bpp) {
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = plain_window_proc;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = class_name;
    RegisterClassA(&window_class);
    window = CreateWindowExA(WS_EX_TOPMOST, class_name, class_name, WS_POPUP, 0, 0,
                             GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), nullptr,
                             nullptr, window_class.hInstance, nullptr);
    if (!window)
      return E_FAIL;
    ShowWindow(window, SW_SHOWDEFAULT);
    // 24 bits first; asked for 16, fall back to it as the intro does.
    flipping_chain chain;
    HRESULT result = open_flipping_chain(window, 24, bpp == 16, chain);
    ddraw = chain.ddraw;
    ddraw2 = chain.ddraw2;
    primary = chain.primary;
    back = chain.back;
    green_mask = chain.green_mask;
    if (result != DD_OK)
      return result;
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    desc.dwWidth = 30;
    desc.dwHeight = 30;
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    return ddraw2->CreateSurface(&desc, &block, nullptr);
  }

  // A frame as the intro draws one: fills and a copy into the back buffer, then the flip.
  HRESULT draw_and_flip(DWORD background, DWORD foreground) {
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    fx.dwFillColor = background;
    back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    fx.dwFillColor = foreground;
    block->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    back->BltFast(100, 50, block, nullptr, DDBLTFAST_WAIT);
    return primary->Flip(nullptr, DDFLIP_WAIT);
  }

  ~directdraw_screen() {
    if (block)
      block->Release();
    if (primary)
      primary->Release();
    if (ddraw)
      ddraw->Release();
    if (ddraw2)
      ddraw2->Release();
    if (window)
      DestroyWindow(window);
  }
};

struct screen_case {
  const char *what;
  std::vector<int> offered_depths;
  platform::pixel_layout layout16;
  DWORD green_mask;
  DWORD background, foreground;                 // raw pixel values
  std::uint32_t background_rgb, foreground_rgb; // as the X screen shows them
};

TEST_F(StandInOnXvfb, AFlippedFrameAppearsOnTheScreenAndInputComesBackAsMessages) {
  const screen_case cases[] = {
      {"24 bits",
       {24, 16},
       platform::pixel_layout::rgb565,
       0xFF00,
       0x123456,
       0x00FF00,
       0x123456,
       0x00FF00},
      {"16 bits 5-6-5",
       {16},
       platform::pixel_layout::rgb565,
       0x07E0,
       0x001F,
       0x07E0,
       0x0000FF,
       0x00FF00},
      {"16 bits 5-5-5",
       {16},
       platform::pixel_layout::rgb555,
       0x03E0,
       0x7C00,
       0x03E0,
       0xFF0000,
       0x00FF00},
  };
  int run = 0;
  for (const screen_case &c : cases) {
    SCOPED_TRACE(c.what);
    platform::sdl_host_settings settings;
    settings.offered_depths = c.offered_depths;
    settings.layout16 = c.layout16;
    platform::sdl_host host(settings);
    std::string error;
    ASSERT_TRUE(host.start(error)) << error;
    platform::set_current_host(&host);
    {
      directdraw_screen screen;
      std::string class_name = "Stand-in on Xvfb " + std::to_string(++run);
      ASSERT_EQ(screen.open(class_name.c_str(), 16), DD_OK);
      int width = 0, height = 0;
      SDL_GetWindowSize(host.window(), &width, &height);
      EXPECT_EQ(width, 1024);
      EXPECT_EQ(height, 768);
      EXPECT_EQ(screen.green_mask, c.green_mask);

      // The frame lands 3× at (32, 24); the 30×30 block from (100, 50) covers (332, 174) on.
      auto expected_at = [&](int x, int y) -> std::uint32_t {
        if (x < 32 || x >= 992 || y < 24 || y >= 744)
          return 0;
        int source_x = (x - 32) / 3, source_y = (y - 24) / 3;
        bool in_block = source_x >= 100 && source_x < 130 && source_y >= 50 && source_y < 80;
        return in_block ? c.foreground_rgb : c.background_rgb;
      };
      std::string difference = "nothing shown";
      auto end = clock_type::now() + 10s;
      while (!difference.empty() && clock_type::now() < end) {
        ASSERT_EQ(screen.draw_and_flip(c.background, c.foreground), DD_OK);
        std::vector<std::uint32_t> pixels = server_->capture_screen();
        difference.clear();
        for (int y = 0; y < 768 && difference.empty() && !pixels.empty(); ++y)
          for (int x = 0; x < 1024; ++x)
            if (pixels[y * 1024 + x] != expected_at(x, y)) {
              difference = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
              break;
            }
      }
      EXPECT_EQ(difference, "");

      ASSERT_TRUE(test_support::run_xdotool(
          *server_, {"mousemove", "500", "400", "key", "Escape", "click", "1"}));
      std::vector<MSG> received;
      end = clock_type::now() + 10s;
      while (received.size() < 2 && clock_type::now() < end) {
        screen.draw_and_flip(c.background, c.foreground); // the flip collects the window's events
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
          if (message.message == WM_KEYDOWN || message.message == WM_LBUTTONDOWN)
            received.push_back(message);
      }
      ASSERT_EQ(received.size(), 2u);
      EXPECT_EQ(received[0].message, UINT(WM_KEYDOWN));
      EXPECT_EQ(received[0].wParam, WPARAM(VK_ESCAPE));
      EXPECT_EQ(received[0].hwnd, screen.window);
      EXPECT_EQ(received[1].message, UINT(WM_LBUTTONDOWN));
      EXPECT_EQ(received[1].lParam, LPARAM((400 << 16) | 500));
      EXPECT_EQ(received[1].hwnd, screen.window);
    }
    platform::set_current_host(nullptr);
  }
}

// As over SSH without forwarding: no X server, no Wayland session, and no driver named, so SDL
// would fall back to its offscreen driver. A login session always has a runtime folder (without
// one, the Wayland library adds a line of its own).
TEST(IntroExecutable, WithoutADisplayItSaysSoInOneLineAndFails) {
  std::string directory = make_temporary_directory();
  const std::vector<std::string> no_display = {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER",
                                               "XDG_RUNTIME_DIR=" + directory};
  std::vector<std::string> environment = no_display;
  environment.push_back("BREVANTIC_REFRESH=fast");
  test_support::intro_process intro(directory, environment);
  ASSERT_TRUE(intro.started());
  // It would otherwise run unseen until killed.
  test_support::intro_exit run = intro.wait(5s);
  ASSERT_TRUE(run.finished) << "still running without a display";
  EXPECT_EQ(run.status, platform::host_failure_status);
  // The invalid setting is said first, then the host's own failure.
  EXPECT_EQ(run.stderr_text.rfind("brevantic-intro: BREVANTIC_REFRESH=\"fast\" is not", 0), 0u)
      << run.stderr_text;
  std::string second_line = run.stderr_text.substr(run.stderr_text.find('\n') + 1);
  EXPECT_EQ(second_line.rfind("brevantic-intro: cannot open the display: ", 0), 0u)
      << run.stderr_text;
  EXPECT_EQ(std::count(second_line.begin(), second_line.end(), '\n'), 1) << run.stderr_text;
  EXPECT_FALSE(std::ifstream(directory + "/kavrin.log").good());

  // Help and version need no display.
  for (const char *option : {"--help", "--version"}) {
    test_support::intro_process answer(directory, no_display, {option});
    test_support::intro_exit answered = answer.wait(5s);
    ASSERT_TRUE(answered.finished) << option;
    EXPECT_EQ(answered.status, 0) << option;
    EXPECT_NE(answered.stdout_text, "") << option;
    EXPECT_EQ(answered.stderr_text, "") << option;
  }
  remove_tree(directory);
}

TEST_F(StandInOnXvfb, AWindowTheXServerRefusesEndsTheRunWithTheHostsStatusSayingWhy) {
  std::string directory = make_temporary_directory();
  // No X visual has this number, so SDL cannot make the window.
  test_support::intro_process intro(directory, {"DISPLAY=" + server_->name(), "SDL_VIDEODRIVER=x11",
                                                "SDL_VIDEO_X11_WINDOW_VISUALID=0x7ffffff"});
  ASSERT_TRUE(intro.started());
  test_support::intro_exit run = intro.wait(60s);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.status, platform::host_failure_status);
  EXPECT_EQ(run.stderr_text.rfind("brevantic-intro: cannot open a window: ", 0), 0u)
      << run.stderr_text;
  EXPECT_EQ(std::count(run.stderr_text.begin(), run.stderr_text.end(), '\n'), 1) << run.stderr_text;
  EXPECT_FALSE(std::ifstream(directory + "/kavrin.log").good()) << "the intro never started";
  remove_tree(directory);
}

// The intro's 320x240 display on the 1024x768 screen: three times its size, centred.
struct intro_screen {
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const {
    return pixels[std::size_t(24 + 3 * y) * 1024 + 32 + 3 * x];
  }
};

// Pixels of the band rows that carry a glyph colour of `font` and not the background's there.
int glyph_pixels(const intro_screen &screen, const test_support::display_picture &font,
                 const test_support::display_picture &background, int roam_x, int roam_y,
                 std::uint32_t key) {
  std::set<std::uint32_t> ink(font.pixels.begin(), font.pixels.end());
  ink.erase(key);
  int count = 0;
  for (int y = 120; y < 237; ++y)
    for (int x = 0; x < 320; ++x) {
      std::uint32_t p = screen.at(x, y);
      count += p != background.at(roam_x + x, roam_y + y) && ink.count(p);
    }
  return count;
}

// The 320x240 display as the X screen shows it: at 1024x768 every display pixel is a 3x3 block
// from (32, 24); each block's centre is read.
test_support::screen_image display_on_screen(const std::vector<std::uint32_t> &pixels) {
  test_support::screen_image image;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      image.pixels[std::size_t(y) * 320 + std::size_t(x)] =
          pixels[std::size_t(24 + 3 * y + 1) * 1024 + std::size_t(32 + 3 * x + 1)];
  return image;
}

// As a user sees it, slowed to 10 flips a second so that screenshots catch each effect: the fade
// colours, the slide-in halfway, the name being revealed, and after it the whole opening and the
// show with the logo and the name in place, running until Escape ends it.
TEST_F(StandInOnXvfb, TheOpeningShowsOnTheScreenAndTheShowFollows) {
  const test_support::opening_phases phases =
      test_support::phases_of(platform::pixel_layout::rgb888);
  opening_at_24_bits(); // computed before the fade begins
  std::string directory = make_temporary_directory();
  test_support::intro_process intro(directory, {"DISPLAY=" + server_->name(), "SDL_VIDEODRIVER=x11",
                                                "SDL_AUDIODRIVER=dummy", "BREVANTIC_REFRESH=10"});
  ASSERT_TRUE(intro.started());
  // What each screenshot showed, leaving out screens that are neither opening nor show (the
  // desktop before the window, a frame caught while it was being drawn).
  std::vector<int> seen;
  test_support::intro_exit run;
  auto end = clock_type::now() + 120s;
  bool show = false;
  while (!show && !intro.ended(run) && clock_type::now() < end) {
    std::vector<std::uint32_t> pixels = server_->capture_screen();
    if (pixels.size() != 1024u * 768u)
      continue;
    int view = view_shown(display_on_screen(pixels));
    if (view != 0)
      seen.push_back(view);
    show = view == -1;
  }
  // The show goes on until Escape: past the calibration, which shows the logo and the name in
  // place too, by three seconds at this rate.
  for (auto goes_on = clock_type::now() + 3s;
       show && !intro.ended(run) && clock_type::now() < goes_on;)
    std::this_thread::sleep_for(20ms);
  const bool ended_by_itself = run.finished;
  test_support::run_xdotool(*server_, {"key", "Escape"});
  if (!run.finished)
    run = intro.wait(60s);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  remove_tree(directory);

  auto saw = [&](int first, int last) {
    return std::any_of(seen.begin(), seen.end(), [&](int v) { return v >= first && v <= last; });
  };
  EXPECT_TRUE(saw(1, phases.fade_flips)) << "no fade colour";
  EXPECT_TRUE(saw(phases.slide_in_first + 29, phases.slide_in_first + 49)) << "no middle slide-in";
  EXPECT_TRUE(saw(phases.name_reveal_first, phases.last)) << "no name reveal";
  // Right after the reveal the logo and the name stay in place, and the show goes on under
  // them until Escape.
  EXPECT_TRUE(show) << "no show with the logo and the name after the opening";
  EXPECT_FALSE(ended_by_itself) << "the run ended before Escape";
  // The opening only goes forwards, and the show comes after it.
  EXPECT_TRUE(std::is_sorted(seen.begin(), std::find(seen.begin(), seen.end(), -1)));
}

class SharpShowOnXvfb : public xvfb_1080p_suite {};

// The executable with BREVANTIC_SCALING=sharp on 1920x1080: the show fills the height, its
// picture 1440x1080 at x = 240 with black beside it, and the middle of each display pixel's
// block is exactly that pixel.
TEST_F(SharpShowOnXvfb, TheShowSpans1440x1080AtX240) {
  ASSERT_FALSE(server_->name().empty()) << server_->error();
  opening_at_24_bits();
  std::string directory = make_temporary_directory();
  test_support::intro_process intro(directory,
                                    {"DISPLAY=" + server_->name(), "SDL_VIDEODRIVER=x11",
                                     "SDL_AUDIODRIVER=dummy", "BREVANTIC_SCALING=sharp"});
  ASSERT_TRUE(intro.started());
  // Each display pixel (x, y) is 4.5 screen pixels a side from (240, 0): its middle is one of
  // its unblended screen pixels.
  auto display_in_middles = [](const std::vector<std::uint32_t> &pixels) {
    test_support::screen_image image;
    for (int y = 0; y < 240; ++y)
      for (int x = 0; x < 320; ++x)
        image.pixels[std::size_t(y) * 320 + std::size_t(x)] =
            pixels[std::size_t(y * 9 / 2 + 2) * 1920 + std::size_t(240 + x * 9 / 2 + 2)];
    return image;
  };
  test_support::intro_exit run;
  std::vector<std::uint32_t> screen;
  bool show = false;
  for (auto end = clock_type::now() + 90s; !show && !intro.ended(run) && clock_type::now() < end;) {
    screen = server_->capture_screen();
    show = screen.size() == 1920u * 1080u && view_shown(display_in_middles(screen)) == -1;
  }
  test_support::run_xdotool(*server_, {"key", "Escape"});
  if (!run.finished)
    run = intro.wait(60s);
  ASSERT_TRUE(run.finished);
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  remove_tree(directory);
  ASSERT_TRUE(show) << "no show with the logo and the name, sharp at 1440x1080 from x = 240";
  int lit_beside = 0, dark_edges = 0;
  for (int y = 0; y < 1080; ++y) {
    for (int x : {0, 239, 1680, 1919})
      lit_beside += screen[std::size_t(y) * 1920 + std::size_t(x)] != 0;
    for (int x : {240, 1679})
      dark_edges += screen[std::size_t(y) * 1920 + std::size_t(x)] == 0;
  }
  EXPECT_EQ(lit_beside, 0) << "the picture reaches past 240..1679";
  EXPECT_EQ(dark_edges, 0) << "the picture does not reach 240 and 1679";
}

// Where the roaming window is, from the rows that only the background covers; false if nowhere.
bool find_roaming_window(const intro_screen &screen,
                         const test_support::display_picture &background, int &roam_x,
                         int &roam_y) {
  for (roam_y = 0; roam_y <= 240; ++roam_y)
    for (roam_x = 0; roam_x <= 320; ++roam_x) {
      bool same = true;
      for (int y : {0, 1, 93, 112, 118})
        for (int x = 0; x < 320 && same; ++x)
          same = screen.at(x, y) == background.at(roam_x + x, roam_y + y);
      if (same)
        return true;
    }
  return false;
}

// Whether every pixel of `picture` but its key colour is on the screen at (left, top).
bool shows(const intro_screen &screen, const test_support::display_picture &picture, int left,
           int top, int width, std::uint32_t key) {
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < width; ++x)
      if (picture.at(x, y) != key && screen.at(left + x, top + y) != picture.at(x, y))
        return false;
  return true;
}

int logged_number(const std::string &log, const std::string &label) {
  std::size_t at = log.find(label);
  return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + label.size());
}

struct user_run_case {
  const char *name;
  const char *depths;
  bool twenty_seconds; // watch the show for 20 s and try the meter before the end
  bool close_request;  // end it with the window manager's close instead of Escape
};

class IntroOnXvfb : public xvfb_suite, public testing::WithParamInterface<user_run_case> {};

// The executable as a user runs it: the show on the screen, the meter on Space, then the end
// by Escape or by the window manager's close, with its log.
TEST_P(IntroOnXvfb, ShowsTheShowAndEndsInOrder) {
  const user_run_case &c = GetParam();
  const test_support::show_artwork &art =
      test_support::load_show_artwork(platform::pixel_layout::rgb888);
  std::string directory = make_temporary_directory();
  std::string sound_file = directory + "/sound.raw";
  std::string music = read_file(std::string(BREVANTIC_SOURCE_DIR) + "/kavrin.dat");
  std::ofstream(directory + "/kavrin.dat", std::ios::binary) << music;
  std::vector<std::string> environment = {"DISPLAY=" + server_->name(),
                                          "SDL_VIDEODRIVER=x11",
                                          "SDL_AUDIODRIVER=disk",
                                          "SDL_DISKAUDIOFILE=" + sound_file,
                                          std::string("BREVANTIC_DEPTHS=") + c.depths,
                                          "BREVANTIC_FRAME_STATS=" + directory + "/stats.txt"};
  // In the sanitizer build: SDL unloads the X libraries it loaded when it quits, and what they
  // keep after a key press is then reported at addresses no library name covers any more, so
  // the leak checker cannot tell it from ours. The intro's own leaks are checked by the whole
  // runs on the test host.
  if (const char *options = std::getenv("ASAN_OPTIONS"))
    environment.push_back(std::string("ASAN_OPTIONS=") + options + ":detect_leaks=0");
  const auto started = clock_type::now();
  test_support::intro_process intro(directory, environment);
  ASSERT_TRUE(intro.started());
  test_support::intro_exit run;
  const bool mode24 = std::string(c.depths).rfind("24", 0) == 0;
  // The show runs once scroller 1's glyphs are on the screen (at 16 bits: once anything is).
  bool show_running = false;
  while (!show_running && !intro.ended(run) && clock_type::now() < started + 90s) {
    intro_screen screen{server_->capture_screen()};
    int roam_x = 0, roam_y = 0;
    if (screen.pixels.size() != 1024u * 768u)
      continue;
    if (!mode24)
      show_running = std::any_of(screen.pixels.begin(), screen.pixels.end(),
                                 [](std::uint32_t p) { return p != 0; });
    else if (find_roaming_window(screen, art.background, roam_x, roam_y))
      show_running = glyph_pixels(screen, art.font_1, art.background, roam_x, roam_y, art.key) > 40;
    std::this_thread::sleep_for(100ms);
  }
  ASSERT_TRUE(show_running) << "the show never appeared";
  if (c.twenty_seconds) {
    std::this_thread::sleep_until(started + 20s);
    intro_screen screen{server_->capture_screen()};
    int roam_x = 0, roam_y = 0;
    ASSERT_TRUE(find_roaming_window(screen, art.background, roam_x, roam_y))
        << "no background window at 20 s";
    EXPECT_TRUE(shows(screen, art.logo, 0, 2, 320, art.key));
    EXPECT_TRUE(shows(screen, art.name, 30, 96, 260, art.key));
    EXPECT_GT(glyph_pixels(screen, art.font_1, art.background, roam_x, roam_y, art.key), 100);
    EXPECT_GT(glyph_pixels(screen, art.font_2, art.background, roam_x, roam_y, art.key), 100);
    EXPECT_FALSE(shows(screen, art.label_24, 179, 231, 140, art.key));

    ASSERT_TRUE(test_support::run_xdotool(*server_, {"key", "space"}));
    bool meter = false;
    for (auto end = clock_type::now() + 10s; !meter && clock_type::now() < end;) {
      intro_screen shown{server_->capture_screen()};
      meter = shown.pixels.size() == 1024u * 768u &&
              shows(shown, art.label_24, 179, 231, 140, art.key) &&
              shows(shown, art.fps, 1, 231, 35, art.key); // the caption, left of the digits
      std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(meter) << "Space did not show the meter and the 24-bit label";
  }
  if (c.close_request) {
    test_support::x_client client(*server_);
    unsigned long window = client.find_window("Brevantic Intro");
    ASSERT_NE(window, 0u);
    client.request_close(window);
  } else {
    ASSERT_TRUE(test_support::run_xdotool(*server_, {"key", "Escape"}));
  }
  run = intro.wait(30s);
  ASSERT_TRUE(run.finished) << "still running after the end was asked for";
  EXPECT_EQ(run.status, 0) << run.stderr_text;
  std::string log = read_file(directory + "/kavrin.log");
  EXPECT_NE(log.find(mode24 ? "320x240x24bpp" : "320x240x16bpp"), std::string::npos) << log;
  EXPECT_NE(log.find("Sound is on."), std::string::npos) << log;
  // The emulated display flips at 60 Hz, so no rate above that is measured, and the wait fixed
  // by the calibration is at most 2 ms. On an idle machine they are 60 or 61 and 2 (see the
  // README's measurements); a busy one draws fewer frames.
  int rate = logged_number(log, "FPS (frames per second) : ");
  EXPECT_GT(rate, 0) << log;
  EXPECT_LE(rate, 62) << log;
  int wait = logged_number(log, "FPSW (frames per second wait) : ");
  EXPECT_GE(wait, 0) << log;
  EXPECT_LE(wait, 2) << log;
  // Xvfb has no refresh, but Mesa holds a renderer with vsync to about one present in 16 ms
  // there: a display of some 62 Hz, too far from the emulated 60 to lock to.
  const std::string stats = read_file(directory + "/stats.txt");
  EXPECT_NE(stats.find(" pacing=emulated_blanks "), std::string::npos) << stats;
  const std::size_t display_hz = stats.find(" display_hz=");
  ASSERT_NE(display_hz, std::string::npos) << stats;
  const double measured_hz = std::atof(stats.c_str() + display_hz + 12);
  EXPECT_GT(measured_hz, 55) << stats;
  EXPECT_LT(measured_hz, 70) << stats;
  remove_tree(directory);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, IntroOnXvfb,
    testing::Values(user_run_case{"TwentySecondsThenEscape", "24,16", true, false},
                    user_run_case{"SixteenBitsThenEscape", "16", false, false},
                    user_run_case{"WindowManagersClose", "24,16", false, true}),
    [](const testing::TestParamInfo<user_run_case> &info) { return std::string(info.param.name); });

} // namespace
