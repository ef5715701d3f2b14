// Hand-drawn pixel glyphs: '#' is ink, '.' is none. Each glyph is its bare strokes; the pictures
// add the outline and the colours around them.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "artwork/canvas.h"

namespace artwork {

struct pixel_font {
  int height;                                      // rows of every glyph
  int width;                                       // the widest glyph; narrower ones are centred
  std::map<char, std::vector<std::string>> glyphs; // rows top to bottom, all of one length
};

// The scroller font: 9×15 strokes for codes 33..90, which an outline makes 11×17.
const pixel_font &scroller_font();
// The meter font: 6×6 strokes for the FPS caption, the digits and the mode labels.
const pixel_font &meter_font();
// The title font: 8×12 strokes for the intro's name.
const pixel_font &title_font();

// The glyph's ink, centred in a mask of the font's width and height; empty for a code the font
// does not draw (such as the space).
ink_mask glyph_ink(const pixel_font &font, char code);

} // namespace artwork
