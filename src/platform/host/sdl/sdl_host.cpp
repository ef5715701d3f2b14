#include "sdl_host.h"
#include "host/complaints.h"

#include "foreign_window.h"

#include "sdl_icon.h"
#include "sdl_input.h"

#include "host/pixel_conversion.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace platform {
namespace {

constexpr const char *window_title = "Brevantic Intro";

// Under the leak checker, the libraries loaded by now (the GL driver behind the renderer among
// them) stay mapped until the process ends: once unloaded, the blocks their data still points to
// would be reported as leaks under no library's name.
void keep_libraries_loaded() {
#if defined(__SANITIZE_ADDRESS__)
  dl_iterate_phdr(
      [](dl_phdr_info *info, std::size_t, void *) {
        if (info->dlpi_name && info->dlpi_name[0])
          dlopen(info->dlpi_name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
        return 0;
      },
      nullptr);
#endif
}

// SDL's drivers that show nothing to a person: it falls back to them when it finds no display.
bool shows_nothing(const char *driver) {
  return driver &&
         (SDL_strcasecmp(driver, "offscreen") == 0 || SDL_strcasecmp(driver, "dummy") == 0);
}

// Whether SDL_VIDEODRIVER (a driver's name, or several separated by commas) names `driver`.
bool named_by_user(const char *driver) {
  const char *names = SDL_getenv("SDL_VIDEODRIVER");
  if (!names)
    return false;
  const std::size_t length = SDL_strlen(driver);
  for (const char *name = names; *name;) {
    const char *end = SDL_strchr(name, ',');
    std::size_t name_length = end ? std::size_t(end - name) : SDL_strlen(name);
    if (name_length == length && SDL_strncasecmp(name, driver, length) == 0)
      return true;
    if (!end)
      break;
    name = end + 1;
  }
  return false;
}

// Whether `texture` exists and is width×height.
bool has_size(SDL_Texture *texture, int width, int height) {
  int texture_width = 0, texture_height = 0;
  return texture &&
         SDL_QueryTexture(texture, nullptr, nullptr, &texture_width, &texture_height) == 0 &&
         texture_width == width && texture_height == height;
}

// `texture` as a streaming texture of 0x00RRGGBB words, width×height, sampled nearest: kept
// when it has that size, made again when not. False when it cannot be made.
bool fit_texture(SDL_Renderer *renderer, SDL_Texture *&texture, int width, int height) {
  if (has_size(texture, width, height))
    return true;
  if (texture)
    SDL_DestroyTexture(texture);
  texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_XRGB8888, SDL_TEXTUREACCESS_STREAMING,
                              width, height);
  if (!texture)
    return false;
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
  return true;
}

std::int64_t steady_nanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

} // namespace

// The window's picture presented with the display's refresh, on the steady clock.
class sdl_host::window_display final : public paced_display {
public:
  explicit window_display(sdl_host &host) : host_(host) {}
  std::int64_t now() override { return steady_nanoseconds(); }
  void sleep_until(std::int64_t time) override {
    std::this_thread::sleep_until(
        std::chrono::steady_clock::time_point(std::chrono::nanoseconds(time)));
  }
  std::int64_t present() override {
    host_.draw_picture();
    const std::int64_t handed = now();
    SDL_RenderPresent(host_.renderer_);
    host_.picture_held_ = false;
    return handed;
  }

private:
  sdl_host &host_;
};

sdl_host::sdl_host(sdl_host_settings settings)
    : settings_(std::move(settings)), pacer_(settings_.refresh_hz, steady_nanoseconds()),
      full_screen_(!settings_.windowed && !settings_.foreign_window) {
  if (!settings_.vsync)
    pacer_.use_own_clock_only();
}

sdl_host::~sdl_host() {
  frame_stats_.set_pacing(pacing_way_name(pacer_.way()), pacer_.display_period(),
                          display_refresh_hz());
  frame_stats_.append_to(settings_.frame_stats_file);
  close_audio();
  close_window();
  SDL_Quit();
}

bool sdl_host::start(std::string &error) {
  // Ctrl+C in a terminal ends the process at once, as for any command; the window's close
  // button goes through the intro's messages.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    error = SDL_GetError();
    return false;
  }
  video_started_ = true;
  const char *driver = SDL_GetCurrentVideoDriver();
  if (shows_nothing(driver) && !named_by_user(driver)) {
    error = std::string("no X server, Wayland session or console to show a window on (SDL found "
                        "only its ") +
            driver + " driver)";
    return false;
  }
  const int displays = SDL_GetNumVideoDisplays();
  if (settings_.desktop_display >= displays) {
    error = "there is no display " + std::to_string(settings_.desktop_display) +
            " (--display, BREVANTIC_DISPLAY): the desktop has " + std::to_string(displays) +
            ", counted from 0";
    return false;
  }
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(settings_.desktop_display, &mode) != 0) {
    error = SDL_GetError();
    return false;
  }
  desktop_width_ = mode.w;
  desktop_height_ = mode.h;
  return true;
}

int sdl_host::shown_display() const {
  const int index = window_ ? SDL_GetWindowDisplayIndex(window_) : -1;
  return index >= 0 ? index : settings_.desktop_display;
}

int sdl_host::display_refresh_hz() const {
  SDL_DisplayMode mode;
  if (!video_started_ || SDL_GetCurrentDisplayMode(shown_display(), &mode) != 0)
    return 0;
  return mode.refresh_rate;
}

SDL_Rect sdl_host::windowed_area() const {
  // A whole multiple of the emulated display that leaves room for the desktop around it, in the
  // display's own units (on Wayland, the output's scaled ones, as SDL sizes windows in).
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(shown_display(), &mode) != 0) {
    mode.w = desktop_width_;
    mode.h = desktop_height_;
  }
  const int scale =
      whole_scale_to_fit(mode.w * 9 / 10, mode.h * 9 / 10, display_width_, display_height_);
  const int centred = int(SDL_WINDOWPOS_CENTERED_DISPLAY(shown_display()));
  return SDL_Rect{centred, centred, display_width_ * scale, display_height_ * scale};
}

void sdl_host::set_window_icon(const unsigned char *ico, std::size_t size) {
  icon_ = ico;
  icon_size_ = size;
  apply_window_icon();
}

void sdl_host::apply_window_icon() {
  icon_image image;
  if (!window_ || !icon_ || !decode_icon_32x32_8bit(icon_, icon_size_, image))
    return;
  SDL_Surface *surface = SDL_CreateRGBSurfaceWithFormatFrom(
      image.argb.data(), image.width, image.height, 32, image.width * 4, SDL_PIXELFORMAT_ARGB8888);
  if (!surface)
    return;
  SDL_SetWindowIcon(window_, surface);
  SDL_FreeSurface(surface);
}

void sdl_host::set_full_screen(bool full_screen) {
  if (settings_.foreign_window)
    return; // its owner sizes it
  full_screen_ = full_screen;
  if (!window_)
    return;
  if (full_screen) {
    SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
  } else {
    SDL_SetWindowFullscreen(window_, 0);
    const SDL_Rect area = windowed_area();
    SDL_SetWindowSize(window_, area.w, area.h);
    SDL_SetWindowPosition(window_, area.x, area.y);
  }
  draw();
  pacer_.recalibrate();
}

picture_place sdl_host::picture() const {
  int output_width = 0, output_height = 0;
  if (renderer_)
    SDL_GetRendererOutputSize(renderer_, &output_width, &output_height);
  return place_picture(settings_.scaling, output_width, output_height, display_width_,
                       display_height_);
}

SDL_Rect sdl_host::display_area() const {
  picture_place place = picture();
  return SDL_Rect{place.x, place.y, place.width, place.height};
}

int sdl_host::desktop_width() { return desktop_width_; }
int sdl_host::desktop_height() { return desktop_height_; }

void sdl_host::take_display(int width, int height, int bpp) {
  (void)bpp;
  display_taken_ = true;
  display_width_ = width;
  display_height_ = height;
}

void sdl_host::give_display_back() {
  display_taken_ = false;
  if (texture_) {
    SDL_DestroyTexture(texture_);
    texture_ = nullptr;
  }
  draw();
}

bool sdl_host::display_lost() { return lost_; }

void sdl_host::wait_vertical_blank() {
  window_display display(*this);
  // The display's refresh is measured with the window's picture before the first flip, and
  // again after the window changed between full screen and a window.
  if (renderer_ && pacer_.calibrating())
    measure_refresh(pacer_, display);
  wait_for_flip(pacer_, display);
}

bool sdl_host::update_texture(const pixel_buffer &front) {
  if (!renderer_ || !front.pixels || front.width <= 0 || front.height <= 0)
    return false;
  if (!fit_texture(renderer_, texture_, front.width, front.height))
    return false;
  // Kept as words as well, for the sharp picture (and its redrawing at another size).
  front_xrgb_.resize(std::size_t(front.width) * std::size_t(front.height));
  convert_to_xrgb8888(front, front_xrgb_.data());
  enlarged_stale_ = true;
  return SDL_UpdateTexture(texture_, nullptr, front_xrgb_.data(), front.width * 4) == 0;
}

// The display's picture made sharp at a size that is no whole multiple, on the processor, in a
// texture of the picture's own size that is then drawn pixel for pixel: a renderer's linear
// filtering out of a texture it drew first costs a rasteriser (and SDL's software renderer)
// several times the whole multiple's drawing. Null when the texture cannot be made.
SDL_Texture *sdl_host::enlarged_picture(const picture_place &place) {
  if (!has_size(enlarged_, place.width, place.height))
    enlarged_stale_ = true; // a new texture holds nothing yet
  if (!fit_texture(renderer_, enlarged_, place.width, place.height))
    return nullptr;
  if (enlarged_stale_) {
    void *pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(enlarged_, nullptr, &pixels, &pitch) != 0)
      return nullptr;
    sharp_scale(front_xrgb_.data(), display_width_, display_height_, place,
                static_cast<std::uint32_t *>(pixels), pitch);
    SDL_UnlockTexture(enlarged_);
    enlarged_stale_ = false;
  }
  return enlarged_;
}

void sdl_host::draw() {
  if (!renderer_)
    return;
  draw_picture();
  SDL_RenderPresent(renderer_);
  picture_held_ = false;
}

void sdl_host::draw_picture() {
  SDL_Texture *shown = texture_;
  picture_place place = picture();
  if (texture_ && display_taken_ && place.filtered())
    if (SDL_Texture *enlarged = enlarged_picture(place))
      shown = enlarged;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  if (shown && display_taken_) {
    SDL_Rect area{place.x, place.y, place.width, place.height};
    SDL_RenderCopy(renderer_, shown, nullptr, &area);
  }
}

void sdl_host::present(const pixel_buffer &front) {
  display_width_ = front.width;
  display_height_ = front.height;
  if (update_texture(front)) {
    window_display display(*this);
    // A flip held back goes on the screen with the next one, or when the intro stops flipping.
    picture_held_ = !present_flip(pacer_, display);
  }
  frame_stats_.flip_at_blank(pacer_.last_blank());
  collect_events();
}

void sdl_host::collect_events() {
  event_batch batch;
  SDL_Event event;
  while (SDL_PollEvent(&event))
    handle_event(event, batch);
  finish_batch(batch);
}

void sdl_host::finish_batch(const event_batch &batch) {
  // A focus that leaves and comes back in one batch was never another window's: Wayland
  // compositors (sway among them) take the keyboard focus away and give it back at once when a
  // keyboard is added or its layout changes.
  if (batch.focus_left && display_taken_ && full_screen_)
    lost_ = true;
  if (batch.redraw)
    draw();
}

bool sdl_host::wait_for_input() {
  if (!window_)
    return false;
  if (picture_held_)
    draw();
  event_batch batch;
  SDL_Event event;
  if (!SDL_WaitEvent(&event))
    return false;
  do
    handle_event(event, batch);
  while (SDL_PollEvent(&event));
  finish_batch(batch);
  return true;
}

void sdl_host::handle_event(const SDL_Event &event, event_batch &batch) {
  switch (event.type) {
  case SDL_QUIT:
    post_close(batch);
    break;
  case SDL_WINDOWEVENT:
    handle_window_event(event.window, batch);
    break;
  case SDL_KEYDOWN:
  case SDL_KEYUP:
    handle_key_event(event.key);
    break;
  case SDL_MOUSEBUTTONDOWN:
  case SDL_MOUSEBUTTONUP:
    handle_button_event(event.button);
    break;
  }
}

// The window manager's close comes as a window event and a quit: one WM_CLOSE for both.
void sdl_host::post_close(event_batch &batch) {
  if (!batch.close_posted)
    post_input(WM_CLOSE, 0, 0);
  batch.close_posted = true;
}

void sdl_host::handle_window_event(const SDL_WindowEvent &event, event_batch &batch) {
  switch (event.event) {
  case SDL_WINDOWEVENT_CLOSE:
    post_close(batch);
    break;
  case SDL_WINDOWEVENT_FOCUS_GAINED:
    focused_ = true;
    batch.focus_left = false;
    break;
  case SDL_WINDOWEVENT_FOCUS_LOST:
    // Only a focus the window really had can be lost; without a window manager none comes.
    if (focused_)
      batch.focus_left = true;
    focused_ = false;
    break;
  case SDL_WINDOWEVENT_EXPOSED:
  case SDL_WINDOWEVENT_SIZE_CHANGED:
    batch.redraw = true;
    break;
  }
}

void sdl_host::handle_key_event(const SDL_KeyboardEvent &key) {
  bool is_return = key.keysym.scancode == SDL_SCANCODE_RETURN;
  if (is_return && key.type == SDL_KEYDOWN && (key.keysym.mod & KMOD_ALT)) {
    // Alt+Enter belongs to the host: switch window and full screen.
    if (!key.repeat)
      set_full_screen(!full_screen_);
    swallow_return_up_ = true;
    return;
  }
  if (is_return && key.type == SDL_KEYUP && swallow_return_up_) {
    swallow_return_up_ = false;
    return;
  }
  input_message message = key_message(key);
  post_input(message.message, message.wParam, message.lParam);
}

void sdl_host::handle_button_event(const SDL_MouseButtonEvent &button) {
  buttons_held_ = buttons_held_after(button, buttons_held_);
  // A window's client area is counted in its pixels, which a scaled output has more of than
  // SDL's window units.
  SDL_MouseButtonEvent in_pixels = button;
  int window_width = 0, window_height = 0, output_width = 0, output_height = 0;
  SDL_GetWindowSize(window_, &window_width, &window_height);
  if (renderer_ && window_width > 0 && window_height > 0 &&
      SDL_GetRendererOutputSize(renderer_, &output_width, &output_height) == 0) {
    in_pixels.x = button.x * output_width / window_width;
    in_pixels.y = button.y * output_height / window_height;
  }
  input_message message = button_message(in_pixels, buttons_held_);
  post_input(message.message, message.wParam, message.lParam);
}

bool sdl_host::window_created(HWND window, int width, int height) {
  // The intro's first window is the one shown; any later one exists for USER32 alone.
  if (window_)
    return true;
  if (!open_window(width, height))
    return false;
  intro_window_ = window;
  apply_window_icon();
  draw();
  keep_libraries_loaded();
  return true;
}

SDL_Window *sdl_host::open_own_window(int width, int height) {
  // A window the window manager decorates and lets the user resize, full screen (on the display
  // its position is on) or not, and drawn in the screen's own pixels where the desktop scales
  // windows (a Wayland output's scale).
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  SDL_Rect area = windowed_area();
  if (full_screen_) {
    flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    area.w = width;
    area.h = height;
  }
  return SDL_CreateWindow(window_title, area.x, area.y, area.w, area.h, flags);
}

bool sdl_host::open_window(int width, int height) {
  if (!video_started_) {
    window_failure_ = "cannot open a window: the video is not started";
    return false;
  }
  // Another program's window is drawn into at the size its owner gives it: SDL neither resizes
  // it nor makes it full screen, and the picture follows its size through the renderer's output.
  if (settings_.foreign_window)
    window_ = open_foreign_window(settings_.foreign_window);
  else
    window_ = open_own_window(width, height);
  if (window_) {
    // With the display's refresh (vsync), unless turned off; a renderer that cannot wait for it
    // shows as much when the refresh is measured.
    renderer_ = SDL_CreateRenderer(window_, -1, settings_.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    if (!renderer_ && settings_.vsync)
      renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_)
      renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (window_ && renderer_)
    return true;
  // Without a window the intro would run unseen and beyond the user's reach: the window
  // creation fails, and the process's owner hears why.
  const char *reason = SDL_GetError();
  window_failure_ =
      std::string(window_ ? "cannot draw into the window: " : "cannot open a window: ") +
      (reason && *reason ? reason : "the window system refused it");
  complain(window_failure_);
  close_window();
  return false;
}

void sdl_host::close_window() {
  if (enlarged_)
    SDL_DestroyTexture(enlarged_);
  enlarged_ = nullptr;
  if (texture_)
    SDL_DestroyTexture(texture_);
  if (renderer_)
    SDL_DestroyRenderer(renderer_);
  if (window_)
    SDL_DestroyWindow(window_);
  texture_ = nullptr;
  renderer_ = nullptr;
  window_ = nullptr;
  intro_window_ = nullptr;
}

void sdl_host::window_destroyed(HWND window) {
  if (window == intro_window_)
    close_window();
}

void sdl_host::before_peek_message() {}

std::uint32_t sdl_host::milliseconds() {
  // The monotonic clock counts from the system's start, as timeGetTime does; 32 bits wrap.
  auto since_start = std::chrono::steady_clock::now().time_since_epoch();
  return std::uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(since_start).count());
}

bool sdl_host::show_message_box(const char *caption, const char *text) {
  // MessageBoxA has written the box's text to stderr already; this line says why it stayed there.
  if (!video_started_) {
    complain("cannot show the message box: no display");
    return false;
  }
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption, text, window_) != 0) {
    const char *reason = SDL_GetError();
    complain(std::string("cannot show the message box: ") +
             (reason && *reason ? reason : "the window system refused it"));
    return false;
  }
  return true;
}

void sdl_host::cursor_visibility_changed(bool visible) {
  if (video_started_)
    SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE);
}

void sdl_host::debug_output(const char *utf8_text) { std::fputs(utf8_text, stderr); }

bool sdl_host::open_audio(int rate, audio_mix_callback mix, void *user) {
  return settings_.sound && sound_.open(rate, mix, user);
}

void sdl_host::lock_audio() { sound_.lock(); }
void sdl_host::unlock_audio() { sound_.unlock(); }
void sdl_host::close_audio() { sound_.close(); }

} // namespace platform
