// Bold geometric capitals built from rounded rectangles and polygons, for the lettering that
// is larger than a pixel font: the logo, the icon and the background's watermark. A letter is
// drawn at any size by testing each pixel's centre against its shapes, so edges stay crisp.
#pragma once

#include "artwork/canvas.h"

namespace artwork {

struct letter_style {
  double height;    // of the capitals, in pixels
  double stem;      // thickness of the vertical strokes
  double bar;       // thickness of the horizontal strokes
  double corner;    // radius of the rounded outer corners
  double slant;     // how far a row moves right for each pixel it lies above the baseline
  double widen = 1; // letters wider than their usual proportion, for small sizes
};

// The width of a letter's body in pixels; 0 for a character the shapes do not draw.
double letter_width(char letter, const letter_style &style);

// Adds the letter's ink to `ink` with the top-left corner of its upright box at (left, top).
void draw_letter(ink_mask &ink, char letter, double left, double top, const letter_style &style);

// The width of `word` set with `spacing` pixels between the letters' bodies.
double word_width(const char *word, const letter_style &style, double spacing);

// Draws `word` starting at (left, top); returns the left edge after its last letter.
double draw_word(ink_mask &ink, const char *word, double left, double top,
                 const letter_style &style, double spacing);

} // namespace artwork
