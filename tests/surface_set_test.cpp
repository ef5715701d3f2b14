#include "core/pixel_buffer.h"
#include "display/artwork.h"
#include "display/display.h"
#include "display/surfaces.h"
#include "shell/shell.h"
#include "support/error_box_text.h"
#include "support/fixture_artwork.h"
#include "support/in_child.h"
#include "support/whole_run.h"

#include <ddraw.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The ten surfaces in the order they are created, with what each is made as.
struct surface_row {
  const char *label;
  LPDIRECTDRAWSURFACE *surface;
  DWORD width;
  DWORD height;
  bool keyed;
};

const surface_row surface_rows[] = {
    {"Background", &surf_background, 640, 480, false},
    {"Logo", &surf_logo, 320, 90, true},
    {"Name", &surf_name, 260, 14, true},
    {"Scroller 1", &surf_font_1, 708, 17, false},
    {"Scroller 2", &surf_font_2, 708, 17, false},
    {"Scrollerspace 1", &surf_space_1, 332, 17, true},
    {"Scrollerspace 2", &surf_space_2, 332, 17, true},
    {"FPS", &surf_fps, 170, 8, true},
    {"320x240x24BPP", &surf_label_24, 140, 8, true},
    {"320x240x16BPP", &surf_label_16, 140, 8, true},
};

void expect_error_exit(const whole_run_result &run, const std::string &context, HRESULT result,
                       const std::string &debug_output) {
  test_support::expect_directx_failure(run, context, result);
  EXPECT_EQ(run.observed.debug_output, debug_output);
}

// CreateSurface calls are numbered from 1, the primary's; with every earlier surface made at its
// first try, surface `index` (0-based) starts at call index + 2.
int first_try_of(int index) { return index + 2; }

class SurfaceCreation : public testing::TestWithParam<int> {};

TEST_P(SurfaceCreation, FailingEveryPlacementShowsTheSystemMemoryResult) {
  const int index = GetParam();
  const int first = first_try_of(index);
  test_support::test_host_settings settings;
  // Different results for each try: only the last, the system-memory one, is reported.
  settings.faults = {{"CreateSurface", first, DDERR_OUTOFVIDEOMEMORY},
                     {"CreateSurface", first + 1, DDERR_NONONLOCALVIDMEM},
                     {"CreateSurface", first + 2, S_FALSE},
                     {"CreateSurface", first + 3, DDERR_OUTOFMEMORY}};
  whole_run_result run = run_whole_intro(settings, with_fixture_artwork());
  remove_tree(run.directory);
  expect_error_exit(run,
                    std::string("Error: -> CreateSurface (") + surface_rows[index].label + ") <-\n",
                    DDERR_OUTOFMEMORY, "");
}

INSTANTIATE_TEST_SUITE_P(EachSurface, SurfaceCreation, testing::Range(0, 10),
                         [](const testing::TestParamInfo<int> &info) {
                           std::string name;
                           for (const char *c = surface_rows[info.param].label; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c)))
                               name += *c;
                           return name;
                         });

TEST(SurfaceCreation, ASurfaceThatFitsOnlyInSystemMemoryStillRuns) {
  test_support::test_host_settings settings;
  // The name's first three tries fail, one of them with a success code that is not DD_OK.
  const int first = first_try_of(2);
  settings.faults = {{"CreateSurface", first, DDERR_OUTOFVIDEOMEMORY},
                     {"CreateSurface", first + 1, S_FALSE},
                     {"CreateSurface", first + 2, DDERR_OUTOFVIDEOMEMORY}};
  whole_run_result run = run_whole_intro(settings, with_fixture_artwork());
  remove_tree(run.directory);
  EXPECT_EQ(run.signal, "");
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  EXPECT_TRUE(run.observed.message_boxes.empty());
  EXPECT_TRUE(run.log_written);
}

struct step_case {
  const char *name;
  std::vector<platform::planned_fault> faults;
  std::vector<std::string> left_out;
  const char *context;
  HRESULT shown_result;
  const char *debug_output; // UTF-8, as the host shows it
};

// Parameters print as their case name.
void PrintTo(const step_case &c, std::ostream *out) { *out << c.name; }

class SetUpStep : public testing::TestWithParam<step_case> {};

TEST_P(SetUpStep, FailureShowsItsContextAndDebugText) {
  const step_case &c = GetParam();
  test_support::test_host_settings settings;
  settings.faults = c.faults;
  whole_run_result run = run_whole_intro(settings, with_fixture_artwork(c.left_out));
  remove_tree(run.directory);
  expect_error_exit(run, c.context, c.shown_result, c.debug_output);
}

INSTANTIATE_TEST_SUITE_P(Steps, SetUpStep,
                         testing::Values(step_case{"ClearScrollerspace1",
                                                   {{"Blt", 1, DDERR_SURFACEBUSY}},
                                                   {},
                                                   "Error: -> Scroller 1 BLT <-\n",
                                                   DDERR_SURFACEBUSY,
                                                   ""},
                                         step_case{"ClearScrollerspace2",
                                                   {{"Blt", 2, DDERR_WASSTILLDRAWING}},
                                                   {},
                                                   "Error: -> Scroller 2 BLT <-\n",
                                                   DDERR_WASSTILLDRAWING,
                                                   ""},
                                         step_case{"BackgroundMissing",
                                                   {},
                                                   {"BACKGROUND"},
                                                   "Error: -> Bitmap Background <-\n",
                                                   DD_OK,
                                                   "Bilddatei nicht gefunden.\n"},
                                         step_case{"FpsMissing",
                                                   {},
                                                   {"FPS"},
                                                   "Error: -> Bitmap FPS <-\n",
                                                   DD_OK,
                                                   "Bilddatei nicht gefunden.\n"},
                                         step_case{"LabelSixteenMissing",
                                                   {},
                                                   {"3216BPP"},
                                                   "Error: -> Bitmap 320*240*16 BPP <-\n",
                                                   DD_OK,
                                                   "Bilddatei nicht gefunden.\n"},
                                         step_case{"LogoDescription",
                                                   {{"GetSurfaceDesc", 2, DDERR_SURFACELOST}},
                                                   {},
                                                   "Error: -> Bitmap Logo <-\n",
                                                   DD_OK,
                                                   ""},
                                         step_case{"NameDeviceContext",
                                                   {{"GetDC", 3, DDERR_CANTCREATEDC}},
                                                   {},
                                                   "Error: -> Bitmap Name <-\n",
                                                   DD_OK,
                                                   "Kein Ger\xc3\xa4tekontext!\n"},
                                         step_case{"Scroller1Copy",
                                                   {{"BitBlt", 4, 1}},
                                                   {},
                                                   "Error: -> Bitmap Scroller 1 <-\n",
                                                   DD_OK,
                                                   "Fehler bei BitBlt.\n"},
                                         step_case{"Scroller2Copy",
                                                   {{"BitBlt", 5, 1}},
                                                   {},
                                                   "Error: -> Bitmap Scroller 2 <-\n",
                                                   DD_OK,
                                                   "Fehler bei BitBlt.\n"},
                                         step_case{"LabelTwentyFourDeviceContext",
                                                   {{"GetDC", 7, DDERR_DCALREADYCREATED}},
                                                   {},
                                                   "Error: -> Bitmap 320*240*42 BPP <-\n",
                                                   DD_OK,
                                                   "Kein Ger\xc3\xa4tekontext!\n"}),
                         [](const testing::TestParamInfo<step_case> &info) {
                           return std::string(info.param.name);
                         });

// Reads one pixel of a locked surface as its raw value.
std::uint32_t pixel_at(const DDSURFACEDESC &locked, int x, int y, platform::pixel_layout layout) {
  const std::uint8_t *row =
      static_cast<const std::uint8_t *>(locked.lpSurface) + std::ptrdiff_t(y) * locked.lPitch;
  if (layout == platform::pixel_layout::rgb888)
    return row[x * 3] | row[x * 3 + 1] << 8 | row[x * 3 + 2] << 16;
  return std::uint32_t(row[x * 2] | row[x * 2 + 1] << 8);
}

// The colour of pixel (x, y), counted from the top-left, of a 24-bit packed DIB resource.
bgr_pixel resource_pixel(const platform::resource &bitmap, int x, int y) {
  auto u32 = [&](std::size_t at) {
    return std::uint32_t(bitmap.data[at] | bitmap.data[at + 1] << 8 | bitmap.data[at + 2] << 16 |
                         std::uint32_t(bitmap.data[at + 3]) << 24);
  };
  const std::int32_t width = std::int32_t(u32(4));
  const std::int32_t height = std::int32_t(u32(8));
  const std::size_t pixels_at = u32(0) + std::size_t(u32(32)) * 4;
  const std::size_t stride = (std::size_t(width) * 3 + 3) / 4 * 4;
  const int row = height > 0 ? height - 1 - y : y;
  const unsigned char *p = bitmap.data + pixels_at + stride * std::size_t(row) + std::size_t(x) * 3;
  return {p[0], p[1], p[2]};
}

// Which resource each loaded surface holds, and how many surface pixels one resource pixel makes
// in each direction.
struct loaded_row {
  LPDIRECTDRAWSURFACE *surface;
  const char *resource;
  int scale;
};

const loaded_row loaded_rows[] = {
    {&surf_background, "BACKGROUND", 2}, {&surf_logo, "LOGO", 1},        {&surf_name, "NAME", 1},
    {&surf_font_1, "F12X17_01", 1},      {&surf_font_2, "F12X17_02", 1}, {&surf_fps, "FPS", 1},
    {&surf_label_24, "3224BPP", 1},      {&surf_label_16, "3216BPP", 1},
};

struct loaded_case {
  const char *name;
  bool built_in_artwork;
  std::vector<int> offered_depths;
  platform::pixel_layout layout16;
};

// Parameters print as their case name.
void PrintTo(const loaded_case &c, std::ostream *out) { *out << c.name; }

class LoadedSurfaces : public testing::TestWithParam<loaded_case> {};

// The surface set right after the set-up, read back in a child: each surface as made, each
// holding its bitmap in the display's format (the background doubled into 2x2 blocks), pure
// green and nothing else become the key, and the scroll spaces hold nothing but the key.
TEST_P(LoadedSurfaces, HoldTheArtworkAndTheKey) {
  const loaded_case &c = GetParam();
  test_support::test_host_settings settings;
  settings.offered_depths = c.offered_depths;
  settings.layout16 = c.layout16;
  std::vector<platform::resource> artwork;
  if (!c.built_in_artwork)
    artwork = fixture_artwork();
  child_result child = run_in_child(settings, artwork, [&](test_support::test_host &) {
    std::ostringstream out;
    HWND window = create_main_window(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
    const char *context = "";
    if (open_display(window, &context) != DD_OK || create_surface_set(&context) != DD_OK ||
        !load_artwork(&context))
      return std::string("set-up failed: ") + context;

    for (const surface_row &row : surface_rows) {
      LPDIRECTDRAWSURFACE surface = *row.surface;
      if (!surface) {
        out << row.label << " missing\n";
        continue;
      }
      DDSURFACEDESC desc = {};
      desc.dwSize = sizeof desc;
      surface->GetSurfaceDesc(&desc);
      if (desc.dwWidth != row.width || desc.dwHeight != row.height)
        out << row.label << " is " << desc.dwWidth << "x" << desc.dwHeight << "\n";
      bool keyed = desc.dwFlags & DDSD_CKSRCBLT;
      if (keyed != row.keyed)
        out << row.label << (keyed ? " has" : " lacks") << " a source key\n";
      if (keyed && (desc.ddckCKSrcBlt.dwColorSpaceLowValue != g_color_key ||
                    desc.ddckCKSrcBlt.dwColorSpaceHighValue != g_color_key))
        out << row.label << " has a key other than g_color_key\n";
    }
    if (out.tellp() > 0)
      return out.str();

    const platform::pixel_layout layout =
        c.offered_depths.front() == 24 ? platform::pixel_layout::rgb888 : c.layout16;
    for (const loaded_row &row : loaded_rows) {
      const platform::resource *bitmap = platform::find_resource("BITMAP", row.resource);
      LPDIRECTDRAWSURFACE surface = *row.surface;
      DDSURFACEDESC locked = {};
      locked.dwSize = sizeof locked;
      if (!bitmap || surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr) != DD_OK) {
        out << row.resource << ": no bitmap or no lock\n";
        continue;
      }
      int wrong = 0;
      for (int y = 0; y < int(locked.dwHeight); ++y)
        for (int x = 0; x < int(locked.dwWidth); ++x) {
          bgr_pixel p = resource_pixel(*bitmap, x / row.scale, y / row.scale);
          std::uint32_t expected = platform::encode_rgb(layout, p.red, p.green, p.blue);
          std::uint32_t actual = pixel_at(locked, x, y, layout);
          bool pure_green = p.red == 0 && p.green == 255 && p.blue == 0;
          if (actual != expected || (actual == g_color_key) != pure_green)
            if (wrong++ == 0)
              out << row.resource << " (" << x << ", " << y << ") is " << std::hex << actual
                  << std::dec << "\n";
        }
      surface->Unlock(nullptr);
      if (wrong)
        out << row.resource << ": " << wrong << " pixels differ\n";
    }

    for (LPDIRECTDRAWSURFACE space : {surf_space_1, surf_space_2}) {
      DDSURFACEDESC locked = {};
      locked.dwSize = sizeof locked;
      if (space->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr) != DD_OK)
        return out.str() + "cannot lock a scroll space";
      int wrong = 0;
      for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 332; ++x)
          wrong += pixel_at(locked, x, y, layout) != g_color_key;
      space->Unlock(nullptr);
      if (wrong)
        out << "a scroll space has " << wrong << " pixels other than the key\n";
    }
    return out.str();
  });
  EXPECT_EQ(child.signal, "");
  EXPECT_EQ(child.report, "");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LoadedSurfaces,
    testing::Values(
        loaded_case{"TwentyFourBits", false, {24, 16}, platform::pixel_layout::rgb565},
        loaded_case{"SixteenBits565", false, {16}, platform::pixel_layout::rgb565},
        loaded_case{"SixteenBits555", false, {16}, platform::pixel_layout::rgb555},
        loaded_case{"BuiltInArtworkTwentyFourBits", true, {24, 16}, platform::pixel_layout::rgb565},
        loaded_case{"BuiltInArtworkSixteenBits565", true, {16}, platform::pixel_layout::rgb565},
        loaded_case{"BuiltInArtworkSixteenBits555", true, {16}, platform::pixel_layout::rgb555}),
    [](const testing::TestParamInfo<loaded_case> &info) { return std::string(info.param.name); });

struct placement_case {
  const char *name;
  int surface_index;
  int failed_tries;
  DWORD expected_caps; // bits the surface's caps must hold
  DWORD absent_caps;   // bits they must not
};

// Parameters print as their case name.
void PrintTo(const placement_case &c, std::ostream *out) { *out << c.name; }

class Placement : public testing::TestWithParam<placement_case> {};

TEST_P(Placement, FollowsTheOrderOfTries) {
  const placement_case &c = GetParam();
  test_support::test_host_settings settings;
  for (int t = 0; t < c.failed_tries; ++t)
    settings.faults.push_back(
        {"CreateSurface", first_try_of(c.surface_index) + t, DDERR_OUTOFVIDEOMEMORY});
  child_result child = run_in_child(settings, fixture_artwork(), [&](test_support::test_host &) {
    HWND window = create_main_window(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
    const char *context = "";
    if (open_display(window, &context) != DD_OK || create_surface_set(&context) != DD_OK)
      return std::string("set-up failed: ") + context;
    DDSURFACEDESC desc = {};
    desc.dwSize = sizeof desc;
    (*surface_rows[c.surface_index].surface)->GetSurfaceDesc(&desc);
    std::ostringstream out;
    if ((desc.ddsCaps.dwCaps & c.expected_caps) != c.expected_caps ||
        (desc.ddsCaps.dwCaps & c.absent_caps) != 0)
      out << "caps " << std::hex << desc.ddsCaps.dwCaps << "\n";
    return out.str();
  });
  EXPECT_EQ(child.signal, "");
  EXPECT_EQ(child.report, "");
}

INSTANTIATE_TEST_SUITE_P(
    Tries, Placement,
    testing::Values(
        placement_case{"BackgroundFirstTry", 0, 0, DDSCAPS_NONLOCALVIDMEM | DDSCAPS_VIDEOMEMORY,
                       DDSCAPS_SYSTEMMEMORY},
        placement_case{"BackgroundSecondTry", 0, 1, DDSCAPS_LOCALVIDMEM | DDSCAPS_VIDEOMEMORY,
                       DDSCAPS_NONLOCALVIDMEM | DDSCAPS_SYSTEMMEMORY},
        placement_case{"BackgroundLastTry", 0, 3, DDSCAPS_SYSTEMMEMORY, DDSCAPS_VIDEOMEMORY},
        placement_case{"LogoFirstTry", 1, 0, DDSCAPS_OFFSCREENPLAIN,
                       DDSCAPS_NONLOCALVIDMEM | DDSCAPS_SYSTEMMEMORY},
        placement_case{"LabelLastTry", 9, 3, DDSCAPS_SYSTEMMEMORY, DDSCAPS_VIDEOMEMORY}),
    [](const testing::TestParamInfo<placement_case> &info) {
      return std::string(info.param.name);
    });

} // namespace
