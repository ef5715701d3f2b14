// Draws the intro's artwork and writes it into the folder named on the command line:
// the background, the logo, the name, the two glyph strips, the FPS strip, the two mode labels
// and the program's icon. Everything is drawn from the shapes and glyph tables in this program,
// without fonts or randomness, so every run writes the same bytes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <string>

#include "artwork/canvas.h"
#include "artwork/letter_shapes.h"
#include "artwork/pixel_fonts.h"

namespace artwork {
namespace {

// A small integer hash for the background's grain: the same value for the same pixel, always.
std::uint32_t grain_hash(std::uint32_t x, std::uint32_t y) {
  std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// The colour of a row of ink, given its row within the ink's height.
using row_colour = std::function<rgb(int row)>;

// Paints `ink` at (left, top) with a colour per row, a one-pixel `outline` around it, and a
// lighter top edge and a darker bottom edge on every stroke for a little relief.
void paint_outlined(image &picture, const ink_mask &ink, int left, int top, const row_colour &fill,
                    rgb outline, int relief) {
  paint(picture, ink.grown(1).minus(ink), outline, left, top);
  for (int y = 0; y < ink.height(); ++y)
    for (int x = 0; x < ink.width(); ++x) {
      if (!ink.get(x, y) || !picture.contains(left + x, top + y))
        continue;
      rgb colour = fill(y);
      if (!ink.get(x, y - 1))
        colour = brighten(colour, relief);
      else if (!ink.get(x, y + 1))
        colour = brighten(colour, -relief);
      picture.at(left + x, top + y) = colour;
    }
}

// Copies a glyph's strokes into a larger mask at (left, top), where it has room for its outline.
ink_mask placed(const ink_mask &glyph, int width, int height, int left, int top) {
  ink_mask result(width, height);
  for (int y = 0; y < glyph.height(); ++y)
    for (int x = 0; x < glyph.width(); ++x)
      if (glyph.get(x, y))
        result.set(left + x, top + y);
  return result;
}

// ---- Glyph strips: 59 cells of 12×17 for the codes 32..90 ----

constexpr int cell_width = 12, cell_height = 17;

image make_glyph_strip(rgb top, rgb bottom) {
  image strip(cell_width * 59, cell_height, key_green);
  for (int code = 33; code <= 90; ++code) {
    // Column 0 of the cell stays green, the gap between letters; the outline takes columns 1
    // and 11 and rows 0 and 16 around the 9×15 strokes.
    ink_mask ink = placed(glyph_ink(scroller_font(), char(code)), cell_width, cell_height, 2, 1);
    paint_outlined(
        strip, ink, (code - 32) * cell_width, 0,
        [&](int row) { return mix(top, bottom, row - 1, cell_height - 3); }, black, 36);
  }
  return strip;
}

// ---- The FPS strip and the mode labels: white 6×6 strokes outlined into 8×8 ----

constexpr rgb meter_white{255, 255, 255};

// Draws `text` with the meter font, one character every `advance` pixels from `left`.
void draw_meter_text(image &picture, const char *text, int left, int advance) {
  for (const char *c = text; *c; ++c, left += advance) {
    ink_mask ink = placed(glyph_ink(meter_font(), *c), 8, 8, 1, 1);
    paint_outlined(
        picture, ink, left, 0, [](int) { return meter_white; }, black, 0);
  }
}

image make_fps_strip() {
  image strip(170, 8, key_green);
  // The caption keeps the meter's rhythm of 10 pixels, which the digit cells at 40, 50 and 60
  // continue; the colon (drawn 2 pixels in from its cell) sits a column early so that its
  // outline ends at column 34.
  draw_meter_text(strip, "FPS", 0, 10);
  draw_meter_text(strip, ":", 29, 10);
  draw_meter_text(strip, "0123456789", 70, 10);
  return strip;
}

image make_mode_label(const char *text) {
  image label(140, 8, key_green);
  const int advance = 10, width = int(std::strlen(text)) * advance - 2;
  draw_meter_text(label, text, (label.width() - width) / 2, advance);
  return label;
}

// ---- The logo: BREVANTIC in gold chrome, extruded, outlined, on green ----

// Gold chrome: a bright sky over a dark horizon just below the middle, then a warm ground
// rising to light again at the bottom.
rgb chrome(int row, int height) {
  const int horizon = height * 52 / 100;
  if (row < horizon)
    return mix(rgb{255, 252, 228}, rgb{246, 176, 38}, row, horizon);
  return mix(rgb{122, 54, 8}, rgb{255, 214, 110}, row - horizon, height - horizon);
}

constexpr rgb chrome_outline{26, 12, 18}, chrome_side{128, 48, 20}, chrome_shade{90, 40, 10};

// Paints the letters `face` in gold chrome (`face_top` and `face_height` are the rows of the
// capitals), standing out `depth` pixels towards the lower right, outlined `outline` pixels wide.
void paint_chrome(image &picture, const ink_mask &face, int face_top, int face_height, int depth,
                  int outline) {
  ink_mask solid = face;
  for (int step = 1; step <= depth; ++step) {
    ink_mask layer = face.shifted(step, step);
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x)
        if (layer.get(x, y))
          solid.set(x, y);
  }
  paint(picture, solid.grown(outline), chrome_outline);
  paint(picture, solid.minus(face), chrome_side);
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      if (!face.get(x, y))
        continue;
      rgb colour = chrome(y - face_top, face_height);
      if (!face.get(x, y - 1) || !face.get(x - 1, y))
        colour = mix(colour, rgb{255, 255, 255}, 2, 3); // lit edge
      else if (!face.get(x, y + 1) || !face.get(x + 1, y))
        colour = mix(colour, chrome_shade, 1, 2);
      picture.at(x, y) = colour;
    }
}

constexpr letter_style logo_style{66, 11, 10, 10, 0.0};
constexpr double logo_spacing = 3;
constexpr int logo_depth = 4;

image make_logo() {
  image logo(320, 90, key_green);
  const char *word = "BREVANTIC";
  const double width = word_width(word, logo_style, logo_spacing);
  const int left = int((logo.width() - width - logo_depth) / 2);
  const int top = int((logo.height() - logo_style.height - logo_depth) / 2);
  ink_mask face(logo.width(), logo.height());
  draw_word(face, word, left, top, logo_style, logo_spacing);
  paint_chrome(logo, face, top, int(logo_style.height), logo_depth, 2);
  return logo;
}

// ---- The name: the title in light grey ----

image make_name() {
  image name(260, 14, key_green);
  const char *text = "BREVANTIC INTRO";
  const int advance = 16, glyph_box = 10;
  const int width = int(std::strlen(text)) * advance - (advance - glyph_box);
  int left = (name.width() - width) / 2;
  for (const char *c = text; *c; ++c, left += advance) {
    ink_mask ink = placed(glyph_ink(title_font(), *c), glyph_box, 14, 1, 1);
    paint_outlined(
        name, ink, left, 0,
        [](int row) {
          return mix(rgb{240, 242, 248}, rgb{168, 174, 192}, row - 1, 11);
        },
        rgb{20, 22, 40}, 0);
  }
  return name;
}

// ---- The background: dark slate blue with faint lettering ----

image make_background() {
  const rgb top{18, 22, 50}, bottom{42, 50, 100};
  image background(320, 240, top);
  // A soft light from the upper right over the vertical gradient, and a fine grain.
  const int light_x = 230, light_y = 70, light_reach = 230 * 230;
  for (int y = 0; y < background.height(); ++y)
    for (int x = 0; x < background.width(); ++x) {
      rgb colour = mix(top, bottom, y, background.height() - 1);
      const int distance = (x - light_x) * (x - light_x) + (y - light_y) * (y - light_y);
      const int light = distance < light_reach ? 14 * (light_reach - distance) / light_reach : 0;
      const int grain = int(grain_hash(std::uint32_t(x), std::uint32_t(y)) % 5) - 2;
      colour = brighten(colour, grain);
      colour.b = std::uint8_t(std::min(255, colour.b + light));
      colour.g = std::uint8_t(std::min(255, colour.g + light * 2 / 3));
      colour.r = std::uint8_t(std::min(255, colour.r + light / 2));
      background.at(x, y) = colour;
    }

  // Large slanted rows of the word, each row shifted against the one above, wrapping round so
  // the lettering tiles the picture. They are pressed in: a faint face with a light upper edge.
  const letter_style watermark{46, 8, 7, 7, 0.22};
  const double spacing = 8, repeat = word_width("BREVANTIC", watermark, spacing) + 30;
  ink_mask letters(background.width(), background.height());
  for (int row = 0; row < 4; ++row) {
    const double top_edge = 6 + row * 60;
    for (double left = -row * 71.0 - repeat; left < background.width(); left += repeat)
      draw_word(letters, "BREVANTIC", left, top_edge, watermark, spacing);
  }
  for (int y = 0; y < background.height(); ++y)
    for (int x = 0; x < background.width(); ++x) {
      int lift = 0;
      if (letters.get(x, y))
        lift = letters.get(x, y - 1) && letters.get(x - 1, y) ? 6 : 16;
      else if (letters.get(x, y - 1) || letters.get(x - 1, y))
        lift = -6;
      background.at(x, y) = brighten(background.at(x, y), lift);
    }
  return background;
}

// ---- The icon: a gold B on a slate-blue tile ----

std::vector<std::uint8_t> make_icon() {
  image icon(32, 32, black);
  ink_mask tile(32, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      // A square with its corners rounded off by a radius of 5.
      int dx = std::max({4 - x, x - 27, 0}), dy = std::max({4 - y, y - 27, 0});
      if (dx * dx + dy * dy <= 20)
        tile.set(x, y);
    }
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x)
      icon.at(x, y) = mix(rgb{34, 42, 92}, rgb{14, 18, 44}, y, 31);
  paint(icon, tile.minus(tile.shifted(1, 1)), rgb{88, 100, 170});

  const letter_style style{24, 5, 4, 5, 0.0, 1.5};
  const int depth = 2, top = (32 - int(style.height) - depth) / 2;
  ink_mask face(32, 32);
  draw_letter(face, 'B', int((32 - letter_width('B', style) - depth) / 2), top, style);
  paint_chrome(icon, face, top, int(style.height), depth, 1);
  return encode_ico(icon, tile);
}

struct output {
  const char *file;
  std::function<std::vector<std::uint8_t>()> make;
};

int run(const std::string &folder) {
  const output outputs[] = {
      {"background.bmp", [] { return encode_bmp(make_background()); }},
      {"logo.bmp", [] { return encode_bmp(make_logo()); }},
      {"name.bmp", [] { return encode_bmp(make_name()); }},
      {"f12x17_01.bmp",
       [] {
         return encode_bmp(make_glyph_strip(rgb{214, 28, 24}, rgb{255, 176, 40}));
       }},
      {"f12x17_02.bmp",
       [] {
         return encode_bmp(make_glyph_strip(rgb{176, 64, 230}, rgb{48, 112, 255}));
       }},
      {"fps.bmp", [] { return encode_bmp(make_fps_strip()); }},
      {"label_24.bmp", [] { return encode_bmp(make_mode_label("320X240X24BPP")); }},
      {"label_16.bmp", [] { return encode_bmp(make_mode_label("320X240X16BPP")); }},
      {"main_icon.ico", [] { return make_icon(); }},
  };
  for (const output &out : outputs) {
    const std::string path = folder + "/" + out.file;
    if (!write_file(path, out.make())) {
      std::fprintf(stderr, "make_artwork: cannot write %s: %s\n", path.c_str(),
                   std::strerror(errno));
      return 1;
    }
  }
  return 0;
}

} // namespace
} // namespace artwork

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
    return 2;
  }
  try {
    return artwork::run(argv[1]);
  } catch (const std::exception &error) {
    std::fprintf(stderr, "make_artwork: %s\n", error.what());
    return 1;
  }
}
