// One show frame's drawing over the show's artwork, three ways, in the same sizes and formats:
//   standin  through our DirectDraw (BltFast on IDirectDrawSurface, as the intro draws);
//   sdl      through SDL at its best (SDL_BlitSurface, colour keys, RLE on the keyed surfaces
//            that never change, the shifts as plain copies between two views of one store);
//   memcpy   the same rows moved with memcpy/memmove and no key: the bound for moving the bytes.
// A frame is: the 320×240 background copy, the keyed 320×90 logo and 260×14 name, the 2 × 320
// keyed 1×17 scroller columns, and the two overlapping shifts of the 332×17 scroll spaces; every
// sixth frame feeds scroller 1 a glyph and every twelfth scroller 2, as the show's steps do.
// The argument is the display depth, 24 or 16 bits.
#include "host/virtual/virtual_host.h"
#include "support/flipping_chain.h"
#include "user32/images.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <ddraw.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using platform::pixel_layout;

constexpr std::uint32_t pure_green = 0x00FF00;

// The show's own artwork, read from resources/ as 0xRRGGBB colours; the background doubled to
// 640×480 as LoadImageA doubles it.
struct picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
};

void fail(const char *what) {
  std::fprintf(stderr, "show_frame_bench: %s\n", what);
  std::abort();
}

picture read_artwork(const char *file, int width, int height) {
  const std::string path = std::string(BREVANTIC_SOURCE_DIR) + "/resources/" + file;
  std::ifstream in(path, std::ios::binary);
  const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
  const std::size_t file_header = 14;
  platform::dib_section dib, scaled;
  if (bytes.size() <= file_header ||
      !platform::decode_packed_dib(bytes.data() + file_header, bytes.size() - file_header, dib) ||
      !platform::scale_dib(dib, width, height, scaled))
    fail(("cannot read " + path).c_str());
  picture made{width, height, {}};
  for (std::size_t i = 0; i + 2 < scaled.bgr.size(); i += 3)
    made.rgb.push_back(std::uint32_t(scaled.bgr[i + 2]) << 16 |
                       std::uint32_t(scaled.bgr[i + 1]) << 8 | scaled.bgr[i]);
  return made;
}

struct artwork {
  picture background = read_artwork("background.bmp", 640, 480);
  picture logo = read_artwork("logo.bmp", 320, 90);
  picture name = read_artwork("name.bmp", 260, 14);
  picture font_1 = read_artwork("f12x17_01.bmp", 708, 17);
  picture font_2 = read_artwork("f12x17_02.bmp", 708, 17);
};

const artwork &the_artwork() {
  static const artwork pieces;
  return pieces;
}

// What the scrollers spell: glyph cells of codes 32..90.
const char scroll_text[] =
    "BREVANTIC INTRO $ GREETINGS TO ALL DEMO FRIENDS % 320X240 AT 24 AND 16 BPP  ";

pixel_layout layout_for(int bpp) { return bpp == 24 ? pixel_layout::rgb888 : pixel_layout::rgb565; }

std::uint32_t encoded(pixel_layout layout, std::uint32_t rgb) {
  return platform::encode_rgb(layout, std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8),
                              std::uint8_t(rgb));
}

void store_picture(std::uint8_t *pixels, int pitch, pixel_layout layout, const picture &from) {
  const int bytes = platform::bytes_per_pixel(layout);
  for (int y = 0; y < from.height; ++y)
    for (int x = 0; x < from.width; ++x) {
      const std::uint32_t value = encoded(layout, from.rgb[std::size_t(y) * from.width + x]);
      std::memcpy(pixels + std::ptrdiff_t(y) * pitch + x * bytes, &value, bytes);
    }
}

// What changes from frame to frame: where the background window is, the wave's phases, and
// which glyph is fed.
struct frame_state {
  int frame = 0;
  int roam_x = 0, roam_y = 0;
  int phase_1 = 0, phase_2 = 0;
  bool feed_1 = false, feed_2 = false;
  int glyph_1 = 0, glyph_2 = 0;
};

struct wave_table {
  int height[1024];
  wave_table() {
    for (int i = 0; i < 1024; ++i)
      height[i] = 120 + 50 + int(49 * std::sin(i * 2 * 3.14159265358979 / 1024));
  }
};
const wave_table wave;

frame_state frame_number(int frame) {
  frame_state state;
  state.frame = frame;
  state.roam_x = (frame * 3) % 320;
  state.roam_y = (frame * 2) % 240;
  state.phase_1 = (frame * 7) & 1023;
  state.phase_2 = (frame * 5 + 300) & 1023;
  state.feed_1 = frame % 6 == 0;
  state.feed_2 = frame % 12 == 0;
  const int letters = int(sizeof scroll_text) - 1;
  state.glyph_1 = scroll_text[(frame / 6) % letters] - 32;
  state.glyph_2 = scroll_text[(frame / 12 + 9) % letters] - 32;
  return state;
}

int column_height_1(const frame_state &state, int x) {
  return wave.height[(x * 3 + state.phase_1) & 1023];
}
int column_height_2(const frame_state &state, int x) {
  return wave.height[(x * 2 + state.phase_2) & 1023] - 8;
}

// --- Through our DirectDraw ------------------------------------------------------------------

struct standin_show {
  explicit standin_show(int bpp) : host(platform::virtual_host_settings{}) {
    platform::set_current_host(&host);
    HWND window = reinterpret_cast<HWND>(std::uintptr_t(0x4711));
    flipping_chain chain;
    if (open_flipping_chain(window, DWORD(bpp), false, chain))
      fail("no display");
    ddraw = chain.ddraw;
    ddraw2 = chain.ddraw2;
    primary = chain.primary;
    back = chain.back;
    key = chain.green_mask;
    const artwork &art = the_artwork();
    background = loaded(art.background, false);
    logo = loaded(art.logo, true);
    name = loaded(art.name, true);
    font_1 = loaded(art.font_1, false);
    font_2 = loaded(art.font_2, false);
    space_1 = cleared_space();
    space_2 = cleared_space();
  }

  ~standin_show() {
    for (IDirectDrawSurface *surface : {background, logo, name, font_1, font_2, space_1, space_2})
      surface->Release();
    primary->Release();
    ddraw->Release();
    ddraw2->Release();
    platform::set_current_host(nullptr);
  }

  IDirectDrawSurface *made(int width, int height, bool keyed) {
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | (keyed ? DDSD_CKSRCBLT : 0);
    desc.dwWidth = DWORD(width);
    desc.dwHeight = DWORD(height);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    desc.ddckCKSrcBlt = {key, key};
    IDirectDrawSurface *surface = nullptr;
    if (ddraw2->CreateSurface(&desc, &surface, nullptr))
      fail("no surface");
    return surface;
  }

  IDirectDrawSurface *loaded(const picture &from, bool keyed) {
    IDirectDrawSurface *surface = made(from.width, from.height, keyed);
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    if (surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))
      fail("no lock");
    store_picture(static_cast<std::uint8_t *>(desc.lpSurface), desc.lPitch,
                  desc.ddpfPixelFormat.dwRGBBitCount == 24 ? pixel_layout::rgb888
                                                           : pixel_layout::rgb565,
                  from);
    surface->Unlock(nullptr);
    return surface;
  }

  IDirectDrawSurface *cleared_space() {
    IDirectDrawSurface *surface = made(332, 17, true);
    DDBLTFX fx;
    std::memset(&fx, 0, sizeof fx);
    fx.dwSize = sizeof fx;
    fx.dwFillColor = key;
    surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
    return surface;
  }

  void draw(const frame_state &state) {
    const DWORD keyed = DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT;
    if (state.feed_1) {
      RECT cell = {state.glyph_1 * 12, 0, state.glyph_1 * 12 + 12, 17};
      space_1->BltFast(320, 0, font_1, &cell, DDBLTFAST_WAIT);
    }
    if (state.feed_2) {
      RECT cell = {state.glyph_2 * 12, 0, state.glyph_2 * 12 + 12, 17};
      space_2->BltFast(320, 0, font_2, &cell, DDBLTFAST_WAIT);
    }
    RECT roam = {state.roam_x, state.roam_y, state.roam_x + 320, state.roam_y + 240};
    back->BltFast(0, 0, background, &roam, DDBLTFAST_WAIT);
    back->BltFast(0, 2, logo, nullptr, keyed);
    back->BltFast(30, 96, name, nullptr, keyed);
    for (int x = 0; x < 320; ++x) {
      RECT column = {x, 0, x + 1, 17};
      back->BltFast(DWORD(x), DWORD(column_height_1(state, x)), space_1, &column, keyed);
      back->BltFast(DWORD(x), DWORD(column_height_2(state, x)), space_2, &column, keyed);
    }
    RECT shift_1 = {2, 0, 332, 17}, shift_2 = {1, 0, 332, 17};
    space_1->BltFast(0, 0, space_1, &shift_1, DDBLTFAST_WAIT);
    space_2->BltFast(0, 0, space_2, &shift_2, DDBLTFAST_WAIT);
  }

  std::vector<std::uint8_t> screen() {
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
    const int row = int(desc.dwWidth * desc.ddpfPixelFormat.dwRGBBitCount / 8);
    std::vector<std::uint8_t> bytes;
    for (DWORD y = 0; y < desc.dwHeight; ++y) {
      const auto *start = static_cast<std::uint8_t *>(desc.lpSurface) + y * desc.lPitch;
      bytes.insert(bytes.end(), start, start + row);
    }
    back->Unlock(nullptr);
    return bytes;
  }

  platform::virtual_host host;
  IDirectDraw *ddraw = nullptr;
  IDirectDraw2 *ddraw2 = nullptr;
  IDirectDrawSurface *primary = nullptr, *back = nullptr;
  IDirectDrawSurface *background, *logo, *name, *font_1, *font_2, *space_1, *space_2;
  DWORD key = 0;
};

// --- Through SDL ---------------------------------------------------------------------------

struct sdl_show {
  explicit sdl_show(int bpp)
      : format(bpp == 24 ? SDL_PIXELFORMAT_BGR24 : SDL_PIXELFORMAT_RGB565), layout(layout_for(bpp)),
        key(encoded(layout, pure_green)) {
    const artwork &art = the_artwork();
    back = made(320, 240);
    background = loaded(art.background);
    logo = loaded(art.logo);
    name = loaded(art.name);
    font_1 = loaded(art.font_1);
    font_2 = loaded(art.font_2);
    // The logo and the name never change: run-length encoding is SDL's fastest keyed path.
    for (SDL_Surface *still : {logo, name}) {
      SDL_SetColorKey(still, SDL_TRUE, key);
      SDL_SetSurfaceRLE(still, 1);
    }
    // Each scroll space is one store seen twice: keyed for the columns, plain for the shift.
    for (int i = 0; i < 2; ++i) {
      space_plain[i] = made(332, 17);
      SDL_FillRect(space_plain[i], nullptr, key);
      space_keyed[i] = SDL_CreateRGBSurfaceWithFormatFrom(space_plain[i]->pixels, 332, 17, bpp,
                                                          space_plain[i]->pitch, format);
      SDL_SetColorKey(space_keyed[i], SDL_TRUE, key);
    }
  }

  ~sdl_show() {
    for (SDL_Surface *surface : {back, background, logo, name, font_1, font_2, space_keyed[0],
                                 space_keyed[1], space_plain[0], space_plain[1]})
      SDL_FreeSurface(surface);
  }

  SDL_Surface *made(int width, int height) {
    SDL_Surface *surface =
        SDL_CreateRGBSurfaceWithFormat(0, width, height, SDL_BITSPERPIXEL(format), format);
    if (!surface)
      fail(SDL_GetError());
    return surface;
  }

  SDL_Surface *loaded(const picture &from) {
    SDL_Surface *surface = made(from.width, from.height);
    store_picture(static_cast<std::uint8_t *>(surface->pixels), surface->pitch, layout, from);
    return surface;
  }

  void draw(const frame_state &state) {
    if (state.feed_1) {
      SDL_Rect cell = {state.glyph_1 * 12, 0, 12, 17}, at = {320, 0, 0, 0};
      SDL_BlitSurface(font_1, &cell, space_plain[0], &at);
    }
    if (state.feed_2) {
      SDL_Rect cell = {state.glyph_2 * 12, 0, 12, 17}, at = {320, 0, 0, 0};
      SDL_BlitSurface(font_2, &cell, space_plain[1], &at);
    }
    SDL_Rect roam = {state.roam_x, state.roam_y, 320, 240}, origin = {0, 0, 0, 0};
    SDL_BlitSurface(background, &roam, back, &origin);
    SDL_Rect logo_at = {0, 2, 0, 0}, name_at = {30, 96, 0, 0};
    SDL_BlitSurface(logo, nullptr, back, &logo_at);
    SDL_BlitSurface(name, nullptr, back, &name_at);
    for (int x = 0; x < 320; ++x) {
      SDL_Rect column = {x, 0, 1, 17};
      SDL_Rect at_1 = {x, column_height_1(state, x), 0, 0};
      SDL_BlitSurface(space_keyed[0], &column, back, &at_1);
      SDL_Rect at_2 = {x, column_height_2(state, x), 0, 0};
      SDL_BlitSurface(space_keyed[1], &column, back, &at_2);
    }
    SDL_Rect shift_1 = {2, 0, 330, 17}, shift_2 = {1, 0, 331, 17};
    SDL_Rect to_1 = {0, 0, 0, 0}, to_2 = {0, 0, 0, 0};
    SDL_BlitSurface(space_plain[0], &shift_1, space_plain[0], &to_1);
    SDL_BlitSurface(space_plain[1], &shift_2, space_plain[1], &to_2);
  }

  std::vector<std::uint8_t> screen() const {
    const int row = 320 * SDL_BYTESPERPIXEL(format);
    std::vector<std::uint8_t> bytes;
    for (int y = 0; y < 240; ++y) {
      const auto *start = static_cast<std::uint8_t *>(back->pixels) + y * back->pitch;
      bytes.insert(bytes.end(), start, start + row);
    }
    return bytes;
  }

  Uint32 format;
  pixel_layout layout;
  std::uint32_t key;
  SDL_Surface *back, *background, *logo, *name, *font_1, *font_2;
  SDL_Surface *space_keyed[2], *space_plain[2];
};

// --- The same bytes with memcpy --------------------------------------------------------------

struct plain_store {
  plain_store(int width, int height, int bytes)
      : pitch(width * bytes), pixels(std::size_t(pitch) * height) {}
  int pitch;
  std::vector<std::uint8_t> pixels;
};

struct memcpy_show {
  explicit memcpy_show(int bpp)
      : bytes(bpp / 8), back(320, 240, bytes), background(640, 480, bytes), logo(320, 90, bytes),
        name(260, 14, bytes), font_1(708, 17, bytes), font_2(708, 17, bytes),
        space_1(332, 17, bytes), space_2(332, 17, bytes) {
    const artwork &art = the_artwork();
    const pixel_layout layout = layout_for(bpp);
    store_picture(background.pixels.data(), background.pitch, layout, art.background);
    store_picture(logo.pixels.data(), logo.pitch, layout, art.logo);
    store_picture(name.pixels.data(), name.pitch, layout, art.name);
    store_picture(font_1.pixels.data(), font_1.pitch, layout, art.font_1);
    store_picture(font_2.pixels.data(), font_2.pitch, layout, art.font_2);
  }

  void copy(plain_store &to, int x, int y, const plain_store &from, int left, int top, int width,
            int height) {
    for (int row = 0; row < height; ++row)
      std::memcpy(to.pixels.data() + std::ptrdiff_t(y + row) * to.pitch + x * bytes,
                  from.pixels.data() + std::ptrdiff_t(top + row) * from.pitch + left * bytes,
                  std::size_t(width) * bytes);
  }

  void shift(plain_store &space, int by) {
    for (int row = 0; row < 17; ++row)
      std::memmove(space.pixels.data() + row * space.pitch,
                   space.pixels.data() + row * space.pitch + by * bytes,
                   std::size_t(332 - by) * bytes);
  }

  void draw(const frame_state &state) {
    if (state.feed_1)
      copy(space_1, 320, 0, font_1, state.glyph_1 * 12, 0, 12, 17);
    if (state.feed_2)
      copy(space_2, 320, 0, font_2, state.glyph_2 * 12, 0, 12, 17);
    copy(back, 0, 0, background, state.roam_x, state.roam_y, 320, 240);
    copy(back, 0, 2, logo, 0, 0, 320, 90);
    copy(back, 30, 96, name, 0, 0, 260, 14);
    for (int x = 0; x < 320; ++x) {
      copy(back, x, column_height_1(state, x), space_1, x, 0, 1, 17);
      copy(back, x, column_height_2(state, x), space_2, x, 0, 1, 17);
    }
    shift(space_1, 2);
    shift(space_2, 1);
  }

  int bytes;
  plain_store back, background, logo, name, font_1, font_2, space_1, space_2;
};

// The stand-in and SDL must draw the very same frames, or the comparison means nothing.
void check_same_frames(int bpp) {
  static bool checked[2] = {false, false};
  if (checked[bpp == 24])
    return;
  checked[bpp == 24] = true;
  standin_show ours(bpp);
  sdl_show theirs(bpp);
  for (int frame = 0; frame < 40; ++frame) {
    ours.draw(frame_number(frame));
    theirs.draw(frame_number(frame));
  }
  if (ours.screen() != theirs.screen())
    fail("the stand-in and SDL drew different frames");
}

template <typename show> void show_frame(benchmark::State &state) {
  const int bpp = int(state.range(0));
  check_same_frames(bpp);
  show drawing(bpp);
  int frame = 0;
  for (auto _ : state) {
    drawing.draw(frame_number(frame));
    frame = (frame + 1) % 1200;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(show_frame<standin_show>)->Name("show_frame/standin")->Arg(24)->Arg(16);
BENCHMARK(show_frame<sdl_show>)->Name("show_frame/sdl")->Arg(24)->Arg(16);
BENCHMARK(show_frame<memcpy_show>)->Name("show_frame/memcpy")->Arg(24)->Arg(16);
