// The committed artwork held to the rules the intro relies on: formats and sizes, pure green as
// the one transparent colour, the cell layouts that the scrollers and the FPS meter copy from,
// the resource list, and a generator that redraws every file byte for byte.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "support/bmp_file.h"
#include "user32/resources.h"

namespace {

using test_support::bmp_file;
using test_support::bmp_pixel;
using test_support::read_bmp;
using test_support::read_file_bytes;

// The value ends in a slash, so the tests append a bare file name to it.
const std::string resource_dir = std::string(BREVANTIC_SOURCE_DIR) + "/resources/";

constexpr bmp_pixel pure_green{0, 255, 0};
constexpr bmp_pixel white{255, 255, 255};
constexpr bmp_pixel black{0, 0, 0};

bool is_green(bmp_pixel p) { return p == pure_green; }

// Outside the picture counts as transparent.
bmp_pixel pixel_or_green(const bmp_file &bmp, int x, int y) {
  // The outline test asks for neighbours at x - 1 and y - 1, so coordinates of -1 reach this line.
  // A coloured pixel in column 0 therefore meets green at its left and fails there, just as it
  // would beside a green pixel inside the strip.
  return x < 0 || y < 0 || x >= bmp.width || y >= bmp.height ? pure_green : bmp.at(x, y);
}

// Colours that a 16-bit display would merge with the key colour.
bool near_green(bmp_pixel p) { return p.r < 8 && p.g >= 248 && p.b < 8; }

// What the artwork must be, held apart from the files, so a redrawn picture of another size fails
// instead of being accepted.
struct bitmap_case {
  const char *file;
  int width, height;
  bool keyed; // pure green marks its transparent parts
};

// The widths follow from the layouts tested below: 708 is 59 glyph cells of 12 columns, and 170 is
// 70 columns of caption and free cells plus ten digits of 10.
const bitmap_case bitmaps[] = {
    {"background.bmp", 320, 240, false}, {"logo.bmp", 320, 90, true},
    {"name.bmp", 260, 14, true},         {"f12x17_01.bmp", 708, 17, true},
    {"f12x17_02.bmp", 708, 17, true},    {"fps.bmp", 170, 8, true},
    {"label_24.bmp", 140, 8, true},      {"label_16.bmp", 140, 8, true},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// bitmap_case. Failures then show the file name in place of the struct's raw bytes.
void PrintTo(const bitmap_case &c, std::ostream *out) { *out << c.file; }

class EveryBitmap : public testing::TestWithParam<bitmap_case> {};

TEST_P(EveryBitmap, IsAnUncompressedBottomUp24BitFile) {
  const bitmap_case &c = GetParam();
  const bmp_file bmp = read_bmp(resource_dir + c.file);
  // BMP rows are padded to a multiple of four bytes. Of these widths only 170 needs it: 510 bytes
  // of pixels become (510 + 3) / 4 * 4 = 512.
  const std::uint32_t row_bytes = (std::uint32_t(c.width) * 3 + 3) / 4 * 4;
  EXPECT_EQ(bmp.type, 0x4D42); // "BM"
  EXPECT_EQ(bmp.file_size, bmp.bytes_on_disk);
  // 54 is the 14-byte file header plus the 40-byte info header. For fps.bmp the sum is 54 + 512 *
  // 8 = 4150 bytes.
  EXPECT_EQ(bmp.file_size, 54 + row_bytes * std::uint32_t(c.height));
  EXPECT_EQ(bmp.reserved, 0u);
  EXPECT_EQ(bmp.pixel_offset, 54u) << "no colour table between the headers and the pixels";
  EXPECT_EQ(bmp.header_size, 40u);
  EXPECT_EQ(bmp.width, c.width);
  EXPECT_EQ(bmp.height, c.height) << "positive height: rows stored bottom-up";
  EXPECT_EQ(bmp.planes, 1);
  EXPECT_EQ(bmp.bit_count, 24);
  EXPECT_EQ(bmp.compression, 0u); // BI_RGB
  // An uncompressed bitmap may leave its image size at 0, so both forms are accepted.
  EXPECT_TRUE(bmp.image_size == 0 || bmp.image_size == row_bytes * std::uint32_t(c.height));
  EXPECT_EQ(bmp.colours_used, 0u);
  EXPECT_EQ(bmp.colours_important, 0u);
}

TEST_P(EveryBitmap, PureGreenIsTheOnlyColourNearTheKey) {
  const bitmap_case &c = GetParam();
  const bmp_file bmp = read_bmp(resource_dir + c.file);
  // Each pixel falls into exactly one of the two counts: exact pure green, or ink of any other
  // colour.
  int green = 0, ink = 0;
  for (int y = 0; y < bmp.height; ++y)
    for (int x = 0; x < bmp.width; ++x) {
      const bmp_pixel p = bmp.at(x, y);
      if (is_green(p)) {
        ++green;
        continue;
      }
      ++ink;
      // Exact green has already been skipped, so what fails here is a shade that looks like the
      // key but is not. With the low three bits of each channel dropped, (4, 250, 7) and (0, 255,
      // 0) both become (0, 31, 0), and the shade would vanish with the key.
      ASSERT_FALSE(near_green(p)) << c.file << " (" << x << ", " << y << ") is " << int(p.r) << ","
                                  << int(p.g) << "," << int(p.b);
    }
  // A keyed picture needs both kinds of pixel: without green it would be a solid block, without
  // ink it would be invisible.
  if (c.keyed) {
    EXPECT_GT(green, 0) << c.file << " has no transparent part";
    EXPECT_GT(ink, 0) << c.file << " shows nothing";
  } else {
    EXPECT_EQ(green, 0) << c.file << " is drawn opaque and must not contain the key colour";
  }
}

// GoogleTest allows only letters, digits and underscores in these names, so the name is cut at the
// dot: f12x17_01.bmp becomes f12x17_01.
INSTANTIATE_TEST_SUITE_P(Artwork, EveryBitmap, testing::ValuesIn(bitmaps), [](const auto &info) {
  std::string name = info.param.file;
  return name.substr(0, name.find('.'));
});

// The rectangle that holds all of a picture's ink, columns [left, right) and rows [top, bottom).
struct ink_box {
  // The edges are in the coordinates of the whole picture, even when only some of its columns were
  // searched.
  int left, top, right, bottom;
};

// Searches columns x0 to x1 - 1 over the full height, so one cell of a strip can be measured by
// itself.
ink_box ink_extent(const bmp_file &bmp, int x0, int x1) {
  // The box starts inside out, so the first ink pixel sets all four edges. Without ink it comes
  // back unchanged, with right equal to x0 and left equal to x1. The tests for blank areas rely on
  // that.
  ink_box box{x1, bmp.height, x0, 0};
  for (int y = 0; y < bmp.height; ++y)
    for (int x = x0; x < x1; ++x)
      if (!is_green(bmp.at(x, y))) {
        box.left = std::min(box.left, x);
        box.right = std::max(box.right, x + 1);
        box.top = std::min(box.top, y);
        box.bottom = std::max(box.bottom, y + 1);
      }
  return box;
}

TEST(Logo, FillsTheBanner) {
  // The logo is assembled from its rows flying in from both sides; a banner with little ink
  // would show little of that.
  const bmp_file logo = read_bmp(resource_dir + "logo.bmp");
  const ink_box box = ink_extent(logo, 0, logo.width);
  EXPECT_GE(box.right - box.left, 290);
  EXPECT_GE(box.bottom - box.top, 70);
  int ink_rows = 0;
  for (int y = 0; y < logo.height; ++y)
    for (int x = 0; x < logo.width; ++x)
      if (!is_green(logo.at(x, y))) {
        ++ink_rows;
        // Leaves the column loop only, so a row counts once however much ink it holds.
        break;
      }
  // The box height counts every row from the first ink to the last, while ink_rows counts only
  // rows with ink. One blank row between them makes the two differ by one.
  EXPECT_EQ(ink_rows, box.bottom - box.top) << "no empty row inside the lettering";
}

TEST(Name, IsLightLetteringAcrossTheStrip) {
  const bmp_file name = read_bmp(resource_dir + "name.bmp");
  const ink_box box = ink_extent(name, 0, name.width);
  EXPECT_GE(box.right - box.left, 200);
  // The strip is 14 rows high, so the lettering has to touch both its first and its last row.
  EXPECT_EQ(box.bottom - box.top, 14);
  // Light grey letters inside a dark outline, nothing else.
  int light = 0, ink = 0;
  for (const bmp_pixel &p : name.pixels) {
    if (is_green(p))
      continue;
    ++ink;
    // Grey is judged by brightness and by the distance between red and blue: (200, 200, 180)
    // passes with a distance of 20, while (200, 200, 150) has 50 and is too yellow.
    const bool light_grey = p.r >= 150 && p.g >= 150 && p.b >= 150 && std::abs(p.r - p.b) < 40;
    const bool dark = p.r < 64 && p.g < 64 && p.b < 64;
    ASSERT_TRUE(light_grey || dark) << int(p.r) << "," << int(p.g) << "," << int(p.b);
    light += light_grey;
  }
  // More than a third of the ink must be light, so the outline cannot swamp the letters.
  // Multiplying avoids the rounding of a division: of 1000 ink pixels at least 334 must be light.
  EXPECT_GT(light * 3, ink);
}

// ---- Glyph strips ----

constexpr int cell_width = 12, cell_height = 17, first_code = 32, last_code = 90;

// The cell's pixels as text, '.' for green, so cells compare and print readably.
std::string cell_picture(const bmp_file &strip, int code) {
  // The result is 17 lines of 12 characters. Every colour except green and black becomes the same
  // mark, so the text holds the shape of a glyph and not its shade.
  std::string picture;
  for (int y = 0; y < cell_height; ++y) {
    for (int x = 0; x < cell_width; ++x) {
      // Cells lie side by side in code order. 'A' is code 65, so its cell starts at column (65 -
      // 32) * 12 = 396.
      const bmp_pixel p = strip.at((code - first_code) * cell_width + x, y);
      picture += is_green(p) ? '.' : p == black ? 'o' : '#';
    }
    picture += '\n';
  }
  return picture;
}

struct strip_case {
  const char *file;
  // A plain function pointer is enough because the lambdas in the table capture nothing.
  bool (*colour_family)(bmp_pixel);
};

const strip_case strips[] = {
    {"f12x17_01.bmp", [](bmp_pixel p) { return p.r > p.b && p.r >= p.g; }}, // red to orange
    {"f12x17_02.bmp", [](bmp_pixel p) { return p.b > p.g && p.b >= 40; }},  // purple to blue
};

void PrintTo(const strip_case &c, std::ostream *out) { *out << c.file; }

class GlyphStrip : public testing::TestWithParam<strip_case> {};

TEST_P(GlyphStrip, HasOneCellPerCodeWithAGreenGap) {
  const bmp_file strip = read_bmp(resource_dir + GetParam().file);
  // Everything below computes columns from the code, up to (90 - 32) * 12 + 11 = 707, so the test
  // stops here if the width is not 708.
  ASSERT_EQ(strip.width, cell_width * (last_code - first_code + 1));
  for (int code = first_code; code <= last_code; ++code) {
    const int left = (code - first_code) * cell_width;
    // A green column 0 in every cell keeps the ink of neighbouring glyphs from touching.
    for (int y = 0; y < cell_height; ++y)
      ASSERT_TRUE(is_green(strip.at(left, y))) << "column 0 of cell " << code << ", row " << y;
    const ink_box box = ink_extent(strip, left, left + cell_width);
    if (code == ' ') {
      // For a blank cell ink_extent returns its starting value, whose right edge is the first
      // column searched.
      EXPECT_EQ(box.right, left) << "the space cell is all green";
      continue;
    }
    EXPECT_GT(box.right, box.left) << "no ink in the cell of '" << char(code) << "'";
  }
}

TEST_P(GlyphStrip, LettersAndDigitsUseTheFullHeight) {
  const bmp_file strip = read_bmp(resource_dir + GetParam().file);
  // The range runs through the seven punctuation codes 58 to 64 between '9' and 'A'. They are
  // skipped because a colon, for one, need not fill the height.
  for (int code = '0'; code <= 'Z'; ++code) {
    if (code > '9' && code < 'A')
      continue;
    const int left = (code - first_code) * cell_width;
    const ink_box box = ink_extent(strip, left, left + cell_width);
    EXPECT_EQ(box.top, 0) << char(code);
    EXPECT_EQ(box.bottom, cell_height) << char(code);
  }
}

TEST_P(GlyphStrip, EveryGlyphIsDistinct) {
  const bmp_file strip = read_bmp(resource_dir + GetParam().file);
  // Holds the shapes seen so far. Inserting one that is already there reports false, which exposes
  // a glyph copied into a second cell.
  std::set<std::string> seen;
  for (int code = first_code + 1; code <= last_code; ++code)
    EXPECT_TRUE(seen.insert(cell_picture(strip, code)).second)
        << "'" << char(code) << "' looks like an earlier glyph:\n"
        << cell_picture(strip, code);
}

TEST_P(GlyphStrip, InkIsInTheStripsColoursInsideABlackOutline) {
  const bmp_file strip = read_bmp(resource_dir + GetParam().file);
  // Shades are gathered over the whole strip, not per glyph, and only from pixels that are neither
  // green nor black.
  std::set<int> all_shades;
  for (int y = 0; y < strip.height; ++y)
    for (int x = 0; x < strip.width; ++x) {
      const bmp_pixel p = strip.at(x, y);
      if (is_green(p) || p == black)
        continue;
      ASSERT_TRUE(GetParam().colour_family(p))
          << GetParam().file << " (" << x << ", " << y << ") is " << int(p.r) << "," << int(p.g)
          << "," << int(p.b);
      // Every coloured pixel borders black or another coloured pixel, never green alone:
      // the outline closes around the strokes.
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          ASSERT_FALSE(is_green(pixel_or_green(strip, x + dx, y + dy)))
              << "coloured pixel (" << x << ", " << y << ") touches green";
      // Packs the three channels into one number so that a set can hold them: (255, 128, 0) is
      // stored as 0xFF8000.
      all_shades.insert(p.r << 16 | p.g << 8 | p.b);
    }
  EXPECT_GE(all_shades.size(), 10u) << "a gradient over the rows, not one flat colour";
}

TEST(GlyphStrips, DrawTheSameShapes) {
  const bmp_file warm = read_bmp(resource_dir + "f12x17_01.bmp");
  const bmp_file cool = read_bmp(resource_dir + "f12x17_02.bmp");
  // cell_picture marks red and blue ink alike, so the strips may differ in colour but not in where
  // ink, outline and gaps lie.
  for (int code = first_code; code <= last_code; ++code)
    EXPECT_EQ(cell_picture(warm, code), cell_picture(cool, code)) << "'" << char(code) << "'";
}

INSTANTIATE_TEST_SUITE_P(Artwork, GlyphStrip, testing::ValuesIn(strips), [](const auto &info) {
  // The first nine characters are the file name without its extension, which a test name could not
  // contain because of the dot.
  return std::string(info.param.file).substr(0, 9);
});

// ---- FPS strip and mode labels ----

bool white_or_black(bmp_pixel p) { return p == white || p == black; }

// The strip has three parts: the caption in columns 0 to 34, blank cells in 35 to 69, and the
// digits from column 70 on, ten columns each.
TEST(FpsStrip, HoldsTheCaptionFreeCellsAndTenDigits) {
  const bmp_file fps = read_bmp(resource_dir + "fps.bmp");
  ASSERT_EQ(fps.width, 170);
  for (const bmp_pixel &p : fps.pixels)
    ASSERT_TRUE(is_green(p) || white_or_black(p)) << "white letters with black outlines";

  const ink_box caption = ink_extent(fps, 0, 35);
  EXPECT_EQ(caption.left, 0);
  EXPECT_GE(caption.right, 30) << "F, P, S and a colon";
  EXPECT_EQ(caption.top, 0);
  EXPECT_EQ(caption.bottom, 8);
  const ink_box cells = ink_extent(fps, 35, 70);
  // The right edge stays at 35, the first column searched, only if no ink was found in the range.
  EXPECT_EQ(cells.right, 35) << "columns 35..69 are the meter's free digit cells";

  std::set<std::string> digits;
  for (int d = 0; d < 10; ++d) {
    // Digit 3, for example, starts at column 100. Its ink lies in columns 100 to 107, and 108 and
    // 109 are its gap.
    const int left = 70 + 10 * d;
    const ink_box ink = ink_extent(fps, left, left + 8);
    EXPECT_GT(ink.right, ink.left) << "digit " << d;
    EXPECT_EQ(ink.bottom - ink.top, 8) << "digit " << d;
    for (int y = 0; y < 8; ++y) {
      EXPECT_TRUE(is_green(fps.at(left + 8, y))) << "digit " << d;
      EXPECT_TRUE(is_green(fps.at(left + 9, y))) << "digit " << d;
    }
    // Black and green both become a dot here, so two digits must differ in their white strokes;
    // another outline alone would not tell them apart.
    std::string picture;
    for (int y = 0; y < 8; ++y)
      for (int x = left; x < left + 10; ++x)
        picture += fps.at(x, y) == white ? '#' : '.';
    EXPECT_TRUE(digits.insert(picture).second) << "digit " << d << " repeats another";
  }
}

TEST(ModeLabels, AreOutlinedWhiteTextThatTellTheModesApart) {
  const bmp_file label_24 = read_bmp(resource_dir + "label_24.bmp");
  const bmp_file label_16 = read_bmp(resource_dir + "label_16.bmp");
  for (const bmp_file *label : {&label_24, &label_16}) {
    for (const bmp_pixel &p : label->pixels)
      ASSERT_TRUE(is_green(p) || white_or_black(p));
    const ink_box box = ink_extent(*label, 0, label->width);
    EXPECT_GE(box.right - box.left, 100) << "thirteen characters";
    EXPECT_EQ(box.bottom - box.top, 8);
  }
  int differing = 0;
  // Compares position by position; a single differing pixel satisfies the test.
  for (std::size_t i = 0; i < label_24.pixels.size(); ++i)
    differing += label_24.pixels[i] != label_16.pixels[i];
  EXPECT_GT(differing, 0);
}

// ---- Icon ----

TEST(Icon, IsOne32By32ImageWith256Colours) {
  const std::vector<std::uint8_t> ico = read_file_bytes(resource_dir + "main_icon.ico");
  // Icon files store numbers low byte first. at() throws on an offset past the end, so a truncated
  // file fails the test instead of reading stray memory.
  auto u16 = [&](std::size_t at) { return ico.at(at) | ico.at(at + 1) << 8; };
  // Both halves are made unsigned before the shift, so a high half of 0x8000 or more does not run
  // into a sign bit.
  auto u32 = [&](std::size_t at) {
    return std::uint32_t(u16(at)) | std::uint32_t(u16(at + 2)) << 16;
  };
  // 62 is the 6-byte icon header, one 16-byte directory entry and the 40-byte bitmap header.
  ASSERT_GE(ico.size(), 62u);
  EXPECT_EQ(u16(0), 0);  // reserved
  EXPECT_EQ(u16(2), 1);  // an icon
  EXPECT_EQ(u16(4), 1);  // one image
  EXPECT_EQ(ico[6], 32); // width
  EXPECT_EQ(ico[7], 32); // height
  EXPECT_EQ(ico[8], 0);  // 256 colours
  EXPECT_EQ(u16(12), 8); // bits per pixel
  const std::uint32_t bytes = u32(14), offset = u32(18);
  // The image must end exactly where the file does, so no bytes may follow it.
  EXPECT_EQ(offset + bytes, ico.size());
  EXPECT_EQ(u32(offset), 40u);     // BITMAPINFOHEADER
  EXPECT_EQ(u32(offset + 4), 32u); // width
  EXPECT_EQ(u32(offset + 8), 64u); // colour rows and mask rows
  EXPECT_EQ(u16(offset + 12), 1);  // planes
  EXPECT_EQ(u16(offset + 14), 8);  // bits per pixel
  EXPECT_EQ(u32(offset + 16), 0u); // BI_RGB
  // The sum is 40 + 1024 + 1024 + 128 = 2216 bytes. A mask row is 32 bits, which is 4 bytes and
  // needs no padding.
  EXPECT_EQ(bytes, 40u + 256 * 4 + 32 * 32 + 32 * 4) << "palette, pixels and AND mask";
}

// ---- The resource list ----

TEST(ResourceList, NamesEveryPictureAndTheIcon) {
  std::ifstream list(resource_dir + "brevantic.rc");
  ASSERT_TRUE(list);
  std::set<std::string> entries;
  bool german = false;
  for (std::string line; std::getline(list, line);) {
    // Cuts a trailing comment. Without one, find returns npos and substr keeps the whole line.
    line = line.substr(0, line.find("//"));
    std::istringstream words(line);
    std::string name, type, file;
    // Passes over blank lines, lines that held only a comment, and preprocessor lines.
    if (!(words >> name) || name.front() == '#')
      continue;
    if (name == "LANGUAGE") {
      german = line.find("LANG_GERMAN") != std::string::npos;
      continue;
    }
    words >> type >> file;
    // A resource name may be written with or without quotes; both forms have to give the same
    // entry.
    if (name.size() > 2 && name.front() == '"' && name.back() == '"')
      name = name.substr(1, name.size() - 2);
    // Two quotes and at least one character. A shorter word would make the size - 2 below wrap
    // round or leave no name.
    ASSERT_GE(file.size(), 3u) << line;
    file = file.substr(1, file.size() - 2);
    EXPECT_TRUE(std::filesystem::exists(resource_dir + file)) << file;
    entries.insert(name + " " + type + " " + file);
  }
  EXPECT_TRUE(german);
  const std::set<std::string> expected = {"BACKGROUND BITMAP background.bmp",
                                          "LOGO BITMAP logo.bmp",
                                          "NAME BITMAP name.bmp",
                                          "F12X17_01 BITMAP f12x17_01.bmp",
                                          "F12X17_02 BITMAP f12x17_02.bmp",
                                          "FPS BITMAP fps.bmp",
                                          "3224BPP BITMAP label_24.bmp",
                                          "3216BPP BITMAP label_16.bmp",
                                          "IDI_MAIN_ICON ICON main_icon.ico"};
  // Comparing whole sets catches an entry that is absent as well as one that is not expected.
  EXPECT_EQ(entries, expected);
}

TEST(ResourceList, IsBuiltIntoTheProgramUnderTheNamesTheIntroLoads) {
  struct embedded {
    const char *type, *name, *file;
  };
  const embedded expected[] = {{"BITMAP", "BACKGROUND", "background.bmp"},
                               {"BITMAP", "LOGO", "logo.bmp"},
                               {"BITMAP", "NAME", "name.bmp"},
                               {"BITMAP", "F12X17_01", "f12x17_01.bmp"},
                               {"BITMAP", "F12X17_02", "f12x17_02.bmp"},
                               {"BITMAP", "FPS", "fps.bmp"},
                               {"BITMAP", "3224BPP", "label_24.bmp"},
                               {"BITMAP", "3216BPP", "label_16.bmp"},
                               {"ICON", "IDI_MAIN_ICON", "main_icon.ico"}};
  // The nine expected names are distinct, so an equal count together with the search below leaves
  // no room for a further resource.
  ASSERT_EQ(platform::embedded_resource_count, std::size(expected));
  for (const embedded &e : expected) {
    SCOPED_TRACE(e.name);
    // Stays null when no resource has both the type and the name, which the assertion after the
    // search reports.
    const platform::resource *found = nullptr;
    for (std::size_t i = 0; i < platform::embedded_resource_count; ++i)
      if (std::string(platform::embedded_resources[i].type) == e.type &&
          std::string(platform::embedded_resources[i].name) == e.name)
        found = &platform::embedded_resources[i];
    ASSERT_NE(found, nullptr);
    // A bitmap resource is its file without the 14-byte file header; an icon is the whole file.
    std::vector<std::uint8_t> file = read_file_bytes(resource_dir + e.file);
    if (std::string(e.type) == "BITMAP")
      file.erase(file.begin(), file.begin() + 14);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole files of bytes.
    EXPECT_TRUE(std::vector<std::uint8_t>(found->data, found->data + found->size) == file);
  }
}

// ---- The generator ----

// Runs the generator with `folder` as its argument; the exit status, or -1 if it did not exit.
int run_generator(const std::string &folder) {
  // From here two processes run this code: the child turns into the generator, and the parent
  // waits for it.
  const pid_t child = fork();
  if (child == 0) {
    execl(BREVANTIC_MAKE_ARTWORK, BREVANTIC_MAKE_ARTWORK, folder.c_str(),
          static_cast<char *>(nullptr));
    // Reached only if execl failed. _exit ends the child at once; returning would let it carry on
    // running the remaining tests, and exit would flush buffers copied from the parent.
    _exit(127);
  }
  int status = 0;
  // Covers a failed fork, a failed wait and a child killed by a signal, none of which has an exit
  // status.
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

// Gives each test a fresh folder of its own, so files from one run cannot pass for the output of
// another.
class Generator : public testing::Test {
protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the six X characters, so it needs a writable string,
    // and the name is read back from it afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "artwork-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string folder_;
};

TEST_F(Generator, RedrawsEveryCommittedFileByteForByte) {
  ASSERT_EQ(run_generator(folder_), 0);
  std::set<std::string> written;
  for (const auto &entry : std::filesystem::directory_iterator(folder_))
    written.insert(entry.path().filename().string());
  EXPECT_EQ(written.size(), 9u) << "the nine files and nothing left over";
  for (const char *file :
       {"background.bmp", "logo.bmp", "name.bmp", "f12x17_01.bmp", "f12x17_02.bmp", "fps.bmp",
        "label_24.bmp", "label_16.bmp", "main_icon.ico"})
    EXPECT_TRUE(read_file_bytes(folder_ + "/" + file) == read_file_bytes(resource_dir + file))
        << file << " differs from what the generator draws; run the artwork target";
}

TEST_F(Generator, FailsWhenItCannotWrite) {
  // The status must be exactly 1. A generator that could not be started gives 127 and one that was
  // killed gives -1, so neither passes for a reported write error.
  EXPECT_EQ(run_generator(folder_ + "/missing/folder"), 1);
}

} // namespace
