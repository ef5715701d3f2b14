/*
 * Builds each capital as a list of shapes in an upright box and turns it into ink by testing pixel
 * centres. draw_letter gets the width from letter_width, the shapes from shape_of, and undoes the
 * slant for each pixel before asking whether the point is inside. Shape coordinates start at the
 * box's top-left corner with y growing downwards, and the slant never enters them. draw_word and
 * word_width step through a string with the same letter widths, so layout and drawing agree.
 */
#include "artwork/letter_shapes.h"

#include <cmath>
#include <vector>

namespace artwork {

namespace {

struct point {
  double x, y;
};

// A rectangle whose corners are rounded with their own radii (0 for a square corner).
struct rounded_rect {
  double left, top, right, bottom;
  double top_left = 0, top_right = 0, bottom_right = 0, bottom_left = 0;

  bool contains(point p) const {
    // Right and bottom edges are excluded, so two rectangles that share an edge never both claim a
    // point on it.
    if (p.x < left || p.x >= right || p.y < top || p.y >= bottom)
      return false;
    // A point is lost only if it lies in the corner's square, beyond the arc's centre on both
    // axes, and farther from that centre than the radius. With radius 4 at corner (0, 0) the
    // centre is (4, 4): (0.5, 0.5) has squared distance 24.5 > 16 and is out, (1.5, 1.5) has 12.5
    // and stays.
    auto outside_corner = [&](double radius, double cx, double cy, bool left_side, bool top_side) {
      if (radius <= 0)
        return false;
      bool in_x = left_side ? p.x < cx : p.x >= cx;
      bool in_y = top_side ? p.y < cy : p.y >= cy;
      double dx = p.x - cx, dy = p.y - cy;
      return in_x && in_y && dx * dx + dy * dy > radius * radius;
    };
    return !outside_corner(top_left, left + top_left, top + top_left, true, true) &&
           !outside_corner(top_right, right - top_right, top + top_right, false, true) &&
           !outside_corner(bottom_right, right - bottom_right, bottom - bottom_right, false,
                           false) &&
           !outside_corner(bottom_left, left + bottom_left, bottom - bottom_left, true, false);
  }
};

// A closed polygon, filled by the even-odd rule.
struct polygon {
  std::vector<point> corners;

  bool contains(point p) const {
    bool inside = false;
    // j trails i and starts at the last corner, which closes the outline. With no corners the loop
    // does not run.
    for (std::size_t i = 0, j = corners.size() - 1; i < corners.size(); j = i++) {
      const point &a = corners[i], &b = corners[j];
      // Counts edges crossed by a ray to the right. The first test treats a corner exactly at p.y
      // as belonging to one side, so it is not counted twice, and it rules out horizontal edges,
      // which would divide by zero.
      if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
        inside = !inside;
    }
    return inside;
  }
};

// A letter is a sequence of shapes, each adding ink or cutting it away, in order.
struct letter_shape {
  // is_polygon picks which of rect and poly is used; the other stays empty.
  struct step {
    bool cut;
    bool is_polygon;
    rounded_rect rect;
    polygon poly;
  };
  std::vector<step> steps;

  void add(rounded_rect r) { steps.push_back({false, false, r, {}}); }
  void cut(rounded_rect r) { steps.push_back({true, false, r, {}}); }
  void add(polygon p) { steps.push_back({false, true, {}, std::move(p)}); }

  bool contains(point p) const {
    bool ink = false;
    for (const step &s : steps) {
      bool hit = s.is_polygon ? s.poly.contains(p) : s.rect.contains(p);
      // The last shape that covers the point decides, so a later add can refill what a cut
      // removed. The order of the calls in shape_of matters.
      if (hit)
        ink = !s.cut;
    }
    return ink;
  }
};

double width_in_heights(char letter) {
  switch (letter) {
  case 'B':
  case 'R':
  case 'N':
    return 0.48;
  case 'E':
    return 0.42;
  case 'V':
  case 'A':
    return 0.58;
  case 'T':
  case 'C':
    return 0.45;
  default:
    return 0;
  }
}

letter_shape shape_of(char letter, double width, const letter_style &s) {
  const double w = width, h = s.height, stem = s.stem, bar = s.bar, r = s.corner;
  // Thick stems would push this radius to zero or below: corner 4 and stem 8 give -0.8, so 1 is
  // used. Corner 10 gives 5.2.
  const double inner = std::max(1.0, r - stem * 0.6); // the counters' rounded corners
  const double mid = std::round(h * 0.47);            // centre of the middle bar
  // Height 40 and bar 6 put the centre at round(18.8) = 19 and the bar from 16 to 22.
  const double mid_top = mid - bar / 2, mid_bottom = mid + bar / 2;
  letter_shape shape;
  switch (letter) {
  case 'B': {
    const double bowl = w - std::round(w * 0.09); // the upper bowl is a little narrower
    shape.add(rounded_rect{0, 0, bowl, mid_bottom, 2, r * 0.9, r * 0.6, 0});
    shape.add(rounded_rect{0, mid_top, w, h, 0, r * 0.6, r, 2});
    // Both counters are cut after both bowls are added, since the bowls overlap in the middle bar.
    // One cut stops at mid_top and the other starts at mid_bottom, which leaves that bar standing.
    shape.cut(rounded_rect{stem, bar, bowl - stem, mid_top, 0, inner, inner, 0});
    shape.cut(rounded_rect{stem, mid_bottom, w - stem, h - bar, 0, inner, inner, 0});
    break;
  }
  case 'R': {
    shape.add(rounded_rect{0, 0, w, mid_bottom, 2, r, r * 0.6, 0});
    shape.cut(rounded_rect{stem, bar, w - stem, mid_top, 0, inner, inner, 0});
    // The stem runs the full height, because the bowl above ends at mid_bottom.
    shape.add(rounded_rect{0, 0, stem, h, 2, 0, 0, 2});
    const double leg = stem * 1.2, foot = w * 0.28;
    // The leg starts at the top of the middle bar, so it overlaps the bowl and leaves no gap. It
    // follows the cut, which would otherwise trim it.
    shape.add(polygon{{{foot, mid_top}, {foot + leg, mid_top}, {w, h}, {w - leg, h}}});
    break;
  }
  case 'E':
    shape.add(rounded_rect{0, 0, w, h, 2, 0, 0, 2});
    shape.cut(rounded_rect{stem, bar, w, mid_top});
    shape.cut(rounded_rect{stem, mid_bottom, w, h - bar});
    // Shortens the middle arm: at w = 20 it ends 3 pixels before the others. The extra pixel above
    // and below clears rows only partly covered by the arm.
    shape.cut(rounded_rect{w - std::round(w * 0.15), mid_top - 1, w, mid_bottom + 1});
    break;
  case 'V': {
    // The crotch is where the inner edges meet, 1.9 stems above the bottom; the tip is cut flat,
    // 1.5 stems wide.
    const double arm = stem * 1.05, tip = stem * 0.75, crotch = h - stem * 1.9;
    shape.add(polygon{{{0, 0},
                       {arm, 0},
                       {w / 2, crotch},
                       {w - arm, 0},
                       {w, 0},
                       {w / 2 + tip, h},
                       {w / 2 - tip, h}}});
    break;
  }
  case 'A': {
    const double arm = stem * 1.05, apex = stem * 0.75, crotch = stem * 1.9;
    shape.add(polygon{{{w / 2 - apex, 0},
                       {w / 2 + apex, 0},
                       {w, h},
                       {w - arm, h},
                       {w / 2, crotch},
                       {arm, h},
                       {0, h}}});
    const double bar_top = std::round(h * 0.6);
    // At 0.6 of the height the left leg's outer edge is at 0.2 w - 0.3 stem, so the crossbar's
    // ends do not stick out of the letter.
    shape.add(rounded_rect{w * 0.2, bar_top, w * 0.8, bar_top + bar});
    break;
  }
  case 'N': {
    const double diagonal = stem * 1.2;
    shape.add(rounded_rect{0, 0, stem, h, 2, 0, 0, 2});
    shape.add(rounded_rect{w - stem, 0, w, h, 0, 2, 2, 0});
    shape.add(polygon{{{0, 0}, {diagonal, 0}, {w, h}, {w - diagonal, h}}});
    break;
  }
  case 'T':
    shape.add(rounded_rect{0, 0, w, bar + 1, 2, 2, 0, 0});
    shape.add(rounded_rect{w / 2 - stem / 2, 0, w / 2 + stem / 2, h, 0, 0, 2, 2});
    break;
  case 'I':
    shape.add(rounded_rect{0, 0, w, h, 2, 2, 2, 2});
    break;
  case 'C':
    shape.add(rounded_rect{0, 0, w, h, r, r, r, r});
    shape.cut(rounded_rect{stem, bar, w - stem, h - bar, inner, inner, inner, inner});
    // Opens the ring on the right. Only the space between the two bars is cut, so they remain as
    // the arms.
    shape.cut(rounded_rect{std::round(w * 0.55), bar, w, h - bar});
    break;
  default:
    break;
  }
  return shape;
}

} // namespace

double letter_width(char letter, const letter_style &style) {
  if (letter == 'I')
    return style.stem;
  return std::round(width_in_heights(letter) * style.height * style.widen);
}

void draw_letter(ink_mask &ink, char letter, double left, double top, const letter_style &style) {
  const double width = letter_width(letter, style);
  if (width <= 0)
    return;
  const letter_shape shape = shape_of(letter, width, style);
  const double lean = style.slant * style.height;
  // The lean widens the box on the right only, so slant is expected to be zero or positive. Pixels
  // beyond the mask are dropped by ink.set.
  const int x0 = int(std::floor(left)) - 1, x1 = int(std::ceil(left + width + lean)) + 1;
  const int y0 = int(std::floor(top)) - 1, y1 = int(std::ceil(top + style.height)) + 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const double v = y + 0.5 - top;
      // Moves the pixel back by its row's lean. With slant 0.2 and height 40 the top row has v =
      // 0.5 and shifts by 7.9 pixels, the bottom row by 0.1.
      const double u = x + 0.5 - left - style.slant * (style.height - v);
      // Ink is only ever added, so one letter's cuts cannot erase a neighbour that leans into its
      // box.
      if (shape.contains({u, v}))
        ink.set(x, y);
    }
}

double word_width(const char *word, const letter_style &style, double spacing) {
  double width = 0;
  for (const char *c = word; *c; ++c)
    width += letter_width(*c, style) + (c[1] ? spacing : 0);
  return width + style.slant * style.height;
}

double draw_word(ink_mask &ink, const char *word, double left, double top,
                 const letter_style &style, double spacing) {
  for (const char *c = word; *c; ++c) {
    draw_letter(ink, *c, left, top, style);
    // Spacing is added after the last letter too, and the lean is not: widths 20 and 17 with
    // spacing 3 from left 10 return 53.
    left += letter_width(*c, style) + spacing;
  }
  return left;
}

} // namespace artwork
