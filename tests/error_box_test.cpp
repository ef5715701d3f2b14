#include "display/display.h"
#include "shell/error_box.h"
#include "shell/shell.h"
#include "support/fixture_artwork.h"
#include "support/in_child.h"

#include <ddraw.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <set>
#include <sstream>
#include <string>

namespace {

const std::string unknown = "Unknown DirectX-Errorcode";

TEST(MessageTable, ListsEachCodeOnceWithMessagesWithinTheBounds) {
  EXPECT_EQ(directx_error_message_count, 108);
  std::set<HRESULT> codes;
  for (int row = 0; row < directx_error_message_count; ++row) {
    const directx_error_message &entry = directx_error_messages[row];
    EXPECT_TRUE(codes.insert(entry.code).second) << std::hex << entry.code << " is listed twice";
    std::size_t length = std::strlen(entry.message);
    EXPECT_GT(length, 0u);
    EXPECT_LE(length, 253u) << entry.message;
  }
  EXPECT_EQ(std::strlen(directx_error_text(DDERR_CANTCREATEDC)), 253u);
}

TEST(MessageTable, KnowsEveryDirectDrawCode) {
  const int numbers[] = {5,   10,  20,  40,  55,  90,  95,  100, 110, 120, 130, 145, 150, 160, 170,
                         180, 205, 210, 212, 215, 220, 222, 225, 230, 240, 250, 255, 260, 280, 290,
                         310, 316, 317, 320, 330, 335, 340, 350, 360, 380, 382, 384, 387, 400, 410,
                         420, 430, 435, 440, 450, 460, 470, 480, 490, 510, 520, 537, 540, 560, 561,
                         562, 563, 564, 565, 566, 567, 568, 569, 570, 571, 572, 573, 574, 575, 576,
                         577, 578, 579, 580, 581, 582, 583, 584, 585, 586, 587, 588, 589, 590, 591,
                         592, 600, 601, 602, 620, 630, 640, 660, 680, 690, 695, 699};
  static_assert(sizeof numbers / sizeof numbers[0] == 102);
  for (int number : numbers)
    EXPECT_NE(directx_error_text(HRESULT(0x88760000u + unsigned(number))), unknown) << number;
}

struct message_case {
  HRESULT code;
  const char *message;
};

TEST(MessageTable, FixedRowsReadWordForWord) {
  const message_case cases[] = {
      {DD_OK, "None."},
      {HRESULT(0x80004001u), "The operation is not supported."},
      {HRESULT(0x80004005u), "There is an undefined error condition."},
      {HRESULT(0x800401F0u),
       "An attempt was made to call an interface method of a DirectDraw object created by "
       "CoCreateInstance before the object was initialized."},
      {HRESULT(0x8007000Eu), "DirectDraw does not have enough memory to perform the operation."},
      {HRESULT(0x80070057u), "One or more of the parameters passed to the method are incorrect."},
      {HRESULT(0x88760078u), "DirectDraw does not support the requested mode."},
      {HRESULT(0x88760096u), "The provided rectangle was invalid."},
      {HRESULT(0x887600D4u), "A create function is called without the "
                             "IDirectDraw4::SetCooperativeLevel method being called."},
      {HRESULT(0x8876017Cu),
       "DirectDraw does not have enough display memory to perform the operation."},
      {HRESULT(0x887601C2u),
       "Access to the surface is refused because the surface memory is gone. Call the "
       "IDirectDrawSurface4::Restore method on this surface to restore the memory associated "
       "with it."},
      {HRESULT(0x88760236u),
       "The region passed to the IDirectDrawClipper::GetClipList method is too small."},
      {HRESULT(0x8876023Eu),
       "A DirectDrawClipper object is attached to a source surface that has passed into a call "
       "to the IDirectDrawSurface4::BltFast method."},
      {HRESULT(0x88760241u),
       "The IDirectDrawSurface4::GetOverlayPosition method is called on a hidden overlay."},
      {HRESULT(0x88760242u),
       "The IDirectDrawSurface4::GetOverlayPosition method is called on an overlay that the "
       "IDirectDrawSurface4::UpdateOverlay method has not been called on to establish a "
       "destination."},
      {HRESULT(0x88760246u), "An attempt has been made to flip a surface that cannot be flipped."},
      {HRESULT(0x88760249u),
       "Windows can not create any more device contexts (DCs), or a DC was requested for a "
       "palette-indexed surface when the surface had no palette and the display mode was not "
       "palette-indexed (in this case DirectDraw cannot select a proper palette into the DC)."},
      {HRESULT(0x8876024Eu), "The display is currently in an unsupported mode."},
  };
  for (const message_case &c : cases)
    EXPECT_STREQ(directx_error_text(c.code), c.message) << std::hex << c.code;
}

TEST(MessageTable, AnyOtherValueIsUnknown) {
  // 0x88760001 and 270 are DirectDraw-shaped numbers missing from the list; S_FALSE and
  // E_NOINTERFACE are results that DirectDraw does not use.
  const HRESULT values[] = {
      HRESULT(0x88760001u), HRESULT(0x88760000u + 270), S_FALSE, HRESULT(0x80004002u),
      HRESULT(-1),          HRESULT(0x88770078u)};
  for (HRESULT value : values)
    EXPECT_EQ(directx_error_text(value), unknown) << std::hex << value;
}

struct box_case {
  const char *name;
  HRESULT result;
  const char *context;
  std::string text;
};

// Parameters print as their case name.
void PrintTo(const box_case &c, std::ostream *out) { *out << c.name; }

class ErrorBox : public testing::TestWithParam<box_case> {};

// The box as it shows, in a child with the intro's window, so that the window it destroys is a
// real one.
TEST_P(ErrorBox, ShowsContextAndMessageWithTheCursorVisible) {
  const box_case &c = GetParam();
  child_result child = run_in_child({}, fixture_artwork(), [&](test_support::test_host &host) {
    std::ostringstream problems;
    HWND window = create_main_window(GetModuleHandleA(nullptr), SW_SHOWDEFAULT);
    if (!window)
      return std::string("no window");
    if (report_directx_error(window, c.result, c.context) != 0)
      problems << "report_directx_error did not return 0\n";
    const test_support::test_host_observations &seen = host.observations();
    if (seen.message_boxes.size() != 1)
      return problems.str() + "boxes shown: " + std::to_string(seen.message_boxes.size());
    const test_support::observed_message_box &box = seen.message_boxes[0];
    if (box.caption != "Brevantic Intro")
      problems << "caption: " << box.caption << "\n";
    if (box.text != c.text)
      problems << "text: [" << box.text << "]\n";
    if (!box.cursor_visible)
      problems << "the cursor was hidden while the box showed\n";
    if (seen.window_events.empty() || seen.window_events.back() != "destroy")
      problems << "the window was not destroyed after the box\n";
    return problems.str();
  });
  EXPECT_EQ(child.signal, "");
  EXPECT_EQ(child.report, "");
}

const char longest_context[] = "Error: -> Logo-Splitt (Background) BLTFAST <-\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, ErrorBox,
    testing::Values(
        box_case{"ArtworkFailureShowsNone", DD_OK, "Error: -> Bitmap FPS <-\n",
                 "Error: -> Bitmap FPS <-\n\n\nDirectX Error:\n\nNone.\n\n"},
        box_case{"UnlistedDirectDrawCode", HRESULT(0x88760001u), "Error: -> DirectDrawCreate <-\n",
                 "Error: -> DirectDrawCreate <-\n\n\nDirectX Error:\n\n"
                 "Unknown DirectX-Errorcode\n\n"},
        box_case{"OutOfMemoryInDirectDrawWords", E_OUTOFMEMORY,
                 "Error: -> CreateSurface (Background) <-\n",
                 "Error: -> CreateSurface (Background) <-\n\n\nDirectX Error:\n\n"
                 "DirectDraw does not have enough memory to perform the operation.\n\n"},
        box_case{"SixteenBitModeRefused", DDERR_INVALIDMODE, "Error: -> SetDisplayMode <-\n",
                 "Error: -> SetDisplayMode <-\n\n\nDirectX Error:\n\n"
                 "DirectDraw does not support the requested mode.\n\n"},
        box_case{"LongestContextAndMessage", DDERR_CANTCREATEDC, longest_context,
                 std::string(longest_context) + "\n\nDirectX Error:\n\n" +
                     directx_error_text(DDERR_CANTCREATEDC) + "\n\n"}),
    [](const testing::TestParamInfo<box_case> &info) { return std::string(info.param.name); });

TEST(ErrorBoxText, LongestCaseFillsItsBufferExactly) {
  EXPECT_EQ(std::strlen(longest_context), 46u);
  EXPECT_EQ((std::string(longest_context) + "\n\nDirectX Error:\n\n" +
             directx_error_text(DDERR_CANTCREATEDC) + "\n\n")
                .size(),
            319u);
}

} // namespace
