// DirectDraw as the intro relies on it: the object and its two interfaces, the display mode,
// the flipping chain, surfaces and their records, BltFast, Blt, Flip, lost displays and the
// fault plan.
#include "support/test_display.h"

#include "core/fault_plan.h"
#include "ddraw/display_state.h"
#include "gdi/dib_section.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using platform::pixel_layout;
using test_support::test_host_settings;

// An invented non-null handle. It stands for a window where SetCooperativeLevel insists on getting
// one, so it must not reach a call that would use a real window.
HWND some_window() { return reinterpret_cast<HWND>(std::uintptr_t(0x4711)); }

// Builds a valid offscreen record that tests then alter. Everything not set here is zero, and
// dwFlags names just the three fields filled in, so a test that supplies another field has to add
// that field's DDSD_ bit too.
DDSURFACEDESC offscreen_desc(DWORD width, DWORD height, DWORD caps = DDSCAPS_OFFSCREENPLAIN) {
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
  desc.dwWidth = width;
  desc.dwHeight = height;
  desc.ddsCaps.dwCaps = caps;
  return desc;
}

// Gives no width or height: the primary takes its size from the display mode, and a record that
// supplies one is refused. The caps ask for a flipping chain, and the count of 1 is the one back
// buffer it may have.
DDSURFACEDESC primary_desc() {
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.dwBackBufferCount = 1;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  return desc;
}

// The colour is a raw pixel value in the surface's own format. It is not converted, so callers
// pick a value that suits the depth they opened.
DDBLTFX fill_fx(DWORD colour) {
  DDBLTFX fx;
  std::memset(&fx, 0, sizeof fx);
  fx.dwSize = sizeof fx;
  fx.dwFillColor = colour;
  return fx;
}

// Fills the whole surface, since the destination rectangle is null, and hands the result back
// unchecked so that a test can also expect a failure. Each use counts as one "Blt" call for the
// fault plan.
HRESULT fill(IDirectDrawSurface *surface, DWORD colour) {
  DDBLTFX fx = fill_fx(colour);
  return surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
}

// A picture of distinct values, masked to the pixel width, with no pixel equal to `avoid`.
std::vector<std::uint32_t> numbered(int width, int height, DWORD bpp, std::uint32_t avoid) {
  std::vector<std::uint32_t> pixels;
  // A depth other than 24 is treated as 16 bits.
  const std::uint32_t mask = bpp == 24 ? 0xFFFFFF : 0xFFFF;
  for (int i = 0; i < width * height; ++i) {
    // The unsigned product wraps, and its bits from 8 upwards are spread widely for neighbouring
    // indices. For i = 1 the product is 0x9E3779B1, which gives 0x9E3779 at 24 bits and 0x3779 at
    // 16.
    std::uint32_t value = (std::uint32_t(i) * 2654435761u >> 8) & mask;
    // Flipping the lowest bit is enough to differ from avoid. With avoid = 0, pixel 0 would be 0
    // and becomes 1, so a caller can take 0 to mean "not written".
    pixels.push_back(value == avoid ? value ^ 1 : value);
  }
  return pixels;
}

// --- The DirectDraw object -----------------------------------------------------------------

TEST(DirectDrawObject, TwoInterfacesShareOneCountAndTheLastReleaseGivesTheDisplayBack) {
  test_display display;
  ASSERT_EQ(display.open(24), DD_OK);
  // The intro's order: IDirectDraw first, while IDirectDraw2 still holds the object.
  EXPECT_EQ(display.ddraw->AddRef(), 3u);
  // After open the object has two references, one for each interface pointer, which is why the
  // AddRef above returned 3. These two releases through IDirectDraw leave the one held through
  // IDirectDraw2, and the display must still be taken.
  EXPECT_EQ(display.ddraw->Release(), 2u);
  EXPECT_EQ(display.ddraw->Release(), 1u);
  // Its reference is used up, so the pointer is cleared and display no longer holds something that
  // could be released a second time.
  display.ddraw = nullptr;
  EXPECT_EQ(display.host.observations().display_events,
            std::vector<std::string>{"take 320x240x24"});
  // The count reaches 0 through the other interface than the one released before. This is the
  // release that adds "give back" to the events.
  EXPECT_EQ(display.ddraw2->Release(), 0u);
  display.ddraw2 = nullptr;
  EXPECT_EQ(display.host.observations().display_events,
            (std::vector<std::string>{"take 320x240x24", "give back"}));
}

TEST(DirectDrawObject, QueryInterfaceKnowsOnlyItsTwoInterfaces) {
  test_display display;
  ASSERT_EQ(DirectDrawCreate(nullptr, &display.ddraw, nullptr), DD_OK);
  // Starts out non-null, so the null check below proves that the failed query cleared the pointer
  // and did not just leave it alone.
  void *got = reinterpret_cast<void *>(1);
  EXPECT_EQ(display.ddraw->QueryInterface(IID_IDirectDrawSurface, &got), E_NOINTERFACE);
  EXPECT_EQ(got, nullptr);
  IDirectDraw2 *second = nullptr;
  ASSERT_EQ(display.ddraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void **>(&second)),
            DD_OK);
  IDirectDraw *first_again = nullptr;
  ASSERT_EQ(second->QueryInterface(IID_IDirectDraw, reinterpret_cast<void **>(&first_again)),
            DD_OK);
  EXPECT_EQ(first_again, display.ddraw);
  // Creation gave one reference and each successful query added one, making three. The releases
  // therefore count down 2, 1, 0, whichever interface they go through.
  EXPECT_EQ(first_again->Release(), 2u);
  EXPECT_EQ(second->Release(), 1u);
  // Never having taken the display, the object gives nothing back.
  EXPECT_EQ(display.ddraw->Release(), 0u);
  display.ddraw = nullptr;
  EXPECT_TRUE(display.host.observations().display_events.empty());
}

TEST(DirectDrawObject, CreationRefusesWhatTheDefaultDriverCannotBe) {
  test_display display;
  // Any GUID that names no display driver would do here; an interface id is at hand. The accepted
  // creations in these tests pass null.
  GUID other = IID_IDirectDraw;
  IDirectDraw *made = reinterpret_cast<IDirectDraw *>(1);
  EXPECT_EQ(DirectDrawCreate(&other, &made, nullptr), DDERR_INVALIDDIRECTDRAWGUID);
  EXPECT_EQ(made, nullptr);
  EXPECT_EQ(DirectDrawCreate(nullptr, nullptr, nullptr), DDERR_INVALIDPARAMS);
}

TEST(DirectDrawObject, CooperativeLevels) {
  // window selects between some_window() and a null handle.
  struct level_case {
    bool window;
    DWORD flags;
    HRESULT expected;
  };
  // Exclusive and full screen are accepted just as a pair and with a window. Normal may not be
  // mixed with them but works without a window. No flags at all, or a bit outside the known ones,
  // is refused as well.
  const level_case cases[] = {
      {true, 0x17, DD_OK}, // the intro's: full screen, exclusive, reboot allowed, window left alone
      {false, 0x17, DDERR_INVALIDPARAMS},
      {true, DDSCL_EXCLUSIVE, DDERR_INVALIDPARAMS},
      {true, DDSCL_FULLSCREEN, DDERR_INVALIDPARAMS},
      {true, DDSCL_NORMAL | DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN, DDERR_INVALIDPARAMS},
      {true, 0, DDERR_INVALIDPARAMS},
      {true, 0x17 | 0x80000000, DDERR_INVALIDPARAMS},
      {false, DDSCL_NORMAL, DD_OK},
  };
  for (const level_case &c : cases) {
    // A new display and object for each row, so a level set by one row cannot decide the result of
    // the next.
    test_display display;
    ASSERT_EQ(DirectDrawCreate(nullptr, &display.ddraw, nullptr), DD_OK);
    EXPECT_EQ(display.ddraw->SetCooperativeLevel(c.window ? some_window() : nullptr, c.flags),
              c.expected)
        << std::hex << c.flags << " window " << c.window;
  }
}

TEST(DirectDrawObject, OneObjectAtATimeHoldsTheDisplayExclusively) {
  test_display display;
  ASSERT_EQ(display.open(24), DD_OK);
  IDirectDraw *other = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &other, nullptr), DD_OK);
  EXPECT_EQ(other->SetCooperativeLevel(some_window(), 0x17), DDERR_EXCLUSIVEMODEALREADYSET);
  // The refusal concerns the level and not the object's existence: other still has the reference
  // from its creation, which has to be released here.
  other->Release();
}

TEST(DirectDrawObject, AResetFreesTheDisplayFromAnOwnerThatWasNeverReleased) {
  test_display display;
  IDirectDraw *abandoned = nullptr, *next = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &abandoned, nullptr), DD_OK);
  ASSERT_EQ(abandoned->SetCooperativeLevel(some_window(), 0x17), DD_OK);
  // abandoned has not been released at this point, so without the reset the level asked for below
  // would be refused with DDERR_EXCLUSIVEMODEALREADYSET, as in the test before.
  platform::reset_directdraw(); // a new run, as a new process starts it
  ASSERT_EQ(DirectDrawCreate(nullptr, &next, nullptr), DD_OK);
  EXPECT_EQ(next->SetCooperativeLevel(some_window(), 0x17), DD_OK);
  // The order matters: next goes before the second reset and abandoned after it. The late release
  // thus reaches an object whose hold on the display has already ended, which requires a reset to
  // leave the object itself usable.
  next->Release();
  platform::reset_directdraw();
  abandoned->Release(); // gives back nothing it still holds
}

// --- Display modes -------------------------------------------------------------------------

TEST(DisplayMode, OnlyTheEmulatedModeAtAnOfferedDepth) {
  // offered is what the host claims to support; the four numbers are what the program asks for.
  struct mode_case {
    std::vector<int> offered;
    DWORD width, height, bpp, refresh;
    HRESULT expected;
  };
  // Four things have to agree: the size is 320x240, the depth is in the offered list, a surface
  // format exists for it, and the refresh rate is left at 0. For example 24 bits is fine with {24,
  // 16} offered and refused with {16}, while 32 is refused even when offered.
  const mode_case cases[] = {
      {{24, 16}, 320, 240, 24, 0, DD_OK},
      {{24, 16}, 320, 240, 16, 0, DD_OK},
      {{16}, 320, 240, 24, 0, DDERR_INVALIDMODE},
      {{16}, 320, 240, 16, 0, DD_OK},
      {{32}, 320, 240, 32, 0, DDERR_INVALIDMODE}, // offered, but no surface format for it
      {{24, 16}, 640, 480, 24, 0, DDERR_INVALIDMODE},
      {{24, 16}, 320, 200, 16, 0, DDERR_INVALIDMODE},
      {{24, 16}, 320, 240, 8, 0, DDERR_INVALIDMODE},
      {{24, 16}, 320, 240, 24, 75, DDERR_INVALIDMODE},
  };
  for (const mode_case &c : cases) {
    test_host_settings settings;
    // Has to be set before the display is built, because the settings are passed to its
    // constructor.
    settings.offered_depths = c.offered;
    test_display display(settings);
    ASSERT_EQ(DirectDrawCreate(nullptr, &display.ddraw, nullptr), DD_OK);
    ASSERT_EQ(display.ddraw->SetCooperativeLevel(some_window(), 0x17), DD_OK);
    ASSERT_EQ(
        display.ddraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void **>(&display.ddraw2)),
        DD_OK);
    // The level was set through IDirectDraw and the mode is asked for through IDirectDraw2; this
    // works because both interfaces act on one object.
    EXPECT_EQ(display.ddraw2->SetDisplayMode(c.width, c.height, c.bpp, c.refresh, 0), c.expected)
        << c.width << "x" << c.height << "x" << c.bpp << "@" << c.refresh;
    // A refused mode must leave no trace in the events. An accepted one leaves a single entry with
    // its depth, such as "take 320x240x16".
    const std::vector<std::string> taken = {"take 320x240x" + std::to_string(c.bpp)};
    EXPECT_EQ(display.host.observations().display_events,
              c.expected == DD_OK ? taken : std::vector<std::string>{});
  }
}

TEST(DisplayMode, NeedsTheExclusiveLevel) {
  test_display display;
  ASSERT_EQ(DirectDrawCreate(nullptr, &display.ddraw, nullptr), DD_OK);
  ASSERT_EQ(
      display.ddraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void **>(&display.ddraw2)),
      DD_OK);
  // Asked twice, first without any level and then with the normal one. The result is the same, so
  // having some level is not enough to change the mode.
  EXPECT_EQ(display.ddraw2->SetDisplayMode(320, 240, 24, 0, 0), DDERR_NOEXCLUSIVEMODE);
  ASSERT_EQ(display.ddraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  EXPECT_EQ(display.ddraw2->SetDisplayMode(320, 240, 24, 0, 0), DDERR_NOEXCLUSIVEMODE);
  EXPECT_TRUE(display.host.observations().display_events.empty());
}

TEST(DisplayMode, PixelFormatAndColourKeyFollowTheMode) {
  struct format_case {
    DWORD bpp;
    pixel_layout layout16;
    DWORD red, green, blue;
  };
  // layout16 matters to the 16-bit rows; the 24-bit row carries one too and still expects masks of
  // eight bits each. In 16 bits it decides whether green has six bits (0x07E0) or five (0x03E0).
  const format_case cases[] = {
      {24, pixel_layout::rgb565, 0xFF0000, 0x00FF00, 0x0000FF},
      {16, pixel_layout::rgb565, 0xF800, 0x07E0, 0x001F},
      {16, pixel_layout::rgb555, 0x7C00, 0x03E0, 0x001F},
  };
  for (const format_case &c : cases) {
    test_host_settings settings;
    settings.layout16 = c.layout16;
    test_display display(settings);
    ASSERT_EQ(display.open(c.bpp), DD_OK);
    for (IDirectDrawSurface *surface :
         {display.primary, display.back, display.offscreen(8, 8, true)}) {
      DDPIXELFORMAT format;
      // Filled with junk so that a field the call forgets to write shows up: an untouched alpha
      // mask would read 0xCCCCCCCC instead of 0. dwSize is corrected afterwards because a wrong
      // size is refused.
      std::memset(&format, 0xCC, sizeof format);
      format.dwSize = sizeof format;
      ASSERT_EQ(surface->GetPixelFormat(&format), DD_OK);
      EXPECT_EQ(format.dwFlags, DWORD(DDPF_RGB));
      EXPECT_EQ(format.dwRGBBitCount, c.bpp);
      EXPECT_EQ(format.dwRBitMask, c.red);
      EXPECT_EQ(format.dwGBitMask, c.green);
      EXPECT_EQ(format.dwBBitMask, c.blue);
      EXPECT_EQ(format.dwRGBAlphaBitMask, 0u);
    }
    // The key is pure green, which equals the green mask of the format: 0x00FF00 at 24 bits,
    // 0x07E0 or 0x03E0 at 16.
    EXPECT_EQ(display.color_key, c.green);
  }
}

// --- Surfaces ------------------------------------------------------------------------------

TEST(Surfaces, ThePrimaryHasOneBackBufferOfTheModesSize) {
  test_display display;
  ASSERT_EQ(display.open(16), DD_OK);
  ASSERT_NE(display.back, nullptr);
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  ASSERT_EQ(display.primary->GetSurfaceDesc(&desc), DD_OK);
  EXPECT_EQ(desc.dwWidth, 320u);
  EXPECT_EQ(desc.dwHeight, 240u);
  EXPECT_EQ(desc.dwBackBufferCount, 1u);
  // The bits that must be present on the front surface. The comparison masks the caps with them,
  // so further bits do not make it fail.
  const DWORD front_caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX |
                           DDSCAPS_FRONTBUFFER | DDSCAPS_VISIBLE | DDSCAPS_VIDEOMEMORY;
  EXPECT_EQ(desc.ddsCaps.dwCaps & front_caps, front_caps);
  EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u);
  // The record is used again without setting dwSize, so this relies on the first call having left
  // the size valid.
  ASSERT_EQ(display.back->GetSurfaceDesc(&desc), DD_OK);
  EXPECT_EQ(desc.dwWidth, 320u);
  EXPECT_EQ(desc.dwHeight, 240u);
  EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_BACKBUFFER);
  EXPECT_FALSE(desc.ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE);

  // A kind of surface that the chain does not contain. The search must fail and also clear the
  // pointer, which starts out non-null for that reason.
  DDSCAPS none_such = {DDSCAPS_OFFSCREENPLAIN};
  IDirectDrawSurface *attached = reinterpret_cast<IDirectDrawSurface *>(1);
  EXPECT_EQ(display.primary->GetAttachedSurface(&none_such, &attached), DDERR_NOTFOUND);
  EXPECT_EQ(attached, nullptr);
}

TEST(Surfaces, PlacementIsBookkeepingReportedBack) {
  struct placement_case {
    DWORD asked;
    DWORD reported;
  };
  // Compared as whole values, not under a mask, so a caps bit added or dropped by mistake fails.
  // The request 0x40 comes back with 0x10004000 added, the bits for video memory and local video
  // memory, whereas 0x840 comes back as it was.
  const placement_case cases[] = {
      {0x20004040, 0x20004040}, // non-local video memory
      {0x10004040, 0x10004040}, // local video memory
      {0x4040, 0x10004040},     // video memory: local
      {0x40, 0x10004040},       // unspecified: local video memory
      {0x840, 0x840},           // system memory
  };
  // One display serves all rows: offscreen surfaces of different placement can exist side by side.
  test_display display;
  ASSERT_EQ(display.open(24), DD_OK);
  for (const placement_case &c : cases) {
    IDirectDrawSurface *surface = display.offscreen(640, 480, false, c.asked);
    ASSERT_NE(surface, nullptr);
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    ASSERT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.ddsCaps.dwCaps, c.reported) << std::hex << c.asked;
    EXPECT_EQ(desc.dwWidth, 640u);
    EXPECT_EQ(desc.dwHeight, 480u);
    // These surfaces were made without a colour key, and the record must not claim one.
    EXPECT_FALSE(desc.dwFlags & DDSD_CKSRCBLT);
  }
}

TEST(Surfaces, TheSourceKeyTravelsWithTheSurface) {
  test_display display;
  ASSERT_EQ(display.open(24), DD_OK);
  // The true asks for a surface that carries the display's colour key.
  IDirectDrawSurface *keyed = display.offscreen(332, 17, true);
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  ASSERT_EQ(keyed->GetSurfaceDesc(&desc), DD_OK);
  EXPECT_TRUE(desc.dwFlags & DDSD_CKSRCBLT);
  // The key is a range with equal ends, that is, one single colour: the pure green of the 24-bit
  // mode.
  EXPECT_EQ(desc.ddckCKSrcBlt.dwColorSpaceLowValue, 0xFF00u);
  EXPECT_EQ(desc.ddckCKSrcBlt.dwColorSpaceHighValue, 0xFF00u);
}

TEST(Surfaces, CreationRefusesWhatItCannotDo) {
  struct refusal_case {
    const char *name;
    // A plain function pointer, so the lambdas below capture nothing and can work on nothing but
    // the record they are given.
    void (*change)(DDSURFACEDESC &);
    HRESULT expected;
  };
  // Each row spoils one aspect of a record that is otherwise accepted, and the codes tell the
  // reasons apart. The last row replaces the record altogether and depends on open having already
  // made a primary.
  const refusal_case cases[] = {
      {"record size of another build", [](DDSURFACEDESC &d) { d.dwSize -= 4; },
       DDERR_INVALIDPARAMS},
      {"record size zero", [](DDSURFACEDESC &d) { d.dwSize = 0; }, DDERR_INVALIDPARAMS},
      {"zero width", [](DDSURFACEDESC &d) { d.dwWidth = 0; }, DDERR_INVALIDPARAMS},
      {"zero height", [](DDSURFACEDESC &d) { d.dwHeight = 0; }, DDERR_INVALIDPARAMS},
      {"no height given", [](DDSURFACEDESC &d) { d.dwFlags &= ~DWORD(DDSD_HEIGHT); },
       DDERR_INVALIDPARAMS},
      {"absurd width", [](DDSURFACEDESC &d) { d.dwWidth = 0x80000000u; }, DDERR_TOOBIGWIDTH},
      {"absurd height", [](DDSURFACEDESC &d) { d.dwHeight = 100000; }, DDERR_TOOBIGHEIGHT},
      {"absurd area",
       [](DDSURFACEDESC &d) {
         // Each side is within its own limit, or the result would be the width or height error. It
         // is the product, 67108864 pixels, that is too much.
         d.dwWidth = 8192;
         d.dwHeight = 8192;
       },
       DDERR_TOOBIGSIZE},
      {"system and video memory",
       [](DDSURFACEDESC &d) { d.ddsCaps.dwCaps = 0x840 | DDSCAPS_VIDEOMEMORY; }, DDERR_INVALIDCAPS},
      {"local and non-local", [](DDSURFACEDESC &d) { d.ddsCaps.dwCaps = 0x30004040; },
       DDERR_INVALIDCAPS},
      {"local without video memory", [](DDSURFACEDESC &d) { d.ddsCaps.dwCaps = 0x10000040; },
       DDERR_INVALIDCAPS},
      {"a back buffer asked for", [](DDSURFACEDESC &d) { d.ddsCaps.dwCaps |= DDSCAPS_BACKBUFFER; },
       DDERR_INVALIDCAPS},
      {"offscreen flipping", [](DDSURFACEDESC &d) { d.ddsCaps.dwCaps |= DDSCAPS_FLIP; },
       DDERR_INVALIDCAPS},
      {"a pitch given", [](DDSURFACEDESC &d) { d.dwFlags |= DDSD_PITCH; }, DDERR_INVALIDPARAMS},
      {"another pixel format",
       [](DDSURFACEDESC &d) {
         // The format is complete and consistent in itself. It is refused because it is 16-bit
         // while the display runs in a 24-bit mode.
         d.dwFlags |= DDSD_PIXELFORMAT;
         d.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
         d.ddpfPixelFormat.dwFlags = DDPF_RGB;
         d.ddpfPixelFormat.dwRGBBitCount = 16;
         d.ddpfPixelFormat.dwRBitMask = 0xF800;
         d.ddpfPixelFormat.dwGBitMask = 0x07E0;
         d.ddpfPixelFormat.dwBBitMask = 0x001F;
       },
       DDERR_INVALIDPIXELFORMAT},
      {"a second primary", [](DDSURFACEDESC &d) { d = primary_desc(); },
       DDERR_PRIMARYSURFACEALREADYEXISTS},
  };
  test_display display;
  ASSERT_EQ(display.open(24), DD_OK);
  for (const refusal_case &c : cases) {
    // Built anew for each row, since change alters it and the alterations must not add up.
    DDSURFACEDESC desc = offscreen_desc(16, 16);
    c.change(desc);
    // Non-null at the start, so the check below shows that a refusal clears the caller's pointer.
    IDirectDrawSurface *made = reinterpret_cast<IDirectDrawSurface *>(1);
    EXPECT_EQ(display.ddraw2->CreateSurface(&desc, &made, nullptr), c.expected) << c.name;
    EXPECT_EQ(made, nullptr) << c.name;
  }
  // From here the record is valid and the other arguments are wrong. The outer object is merely a
  // non-null value: it must be refused without being looked into, as address 8 holds no object.
  DDSURFACEDESC desc = offscreen_desc(16, 16);
  IDirectDrawSurface *made = nullptr;
  EXPECT_EQ(display.ddraw2->CreateSurface(&desc, &made, reinterpret_cast<IUnknown *>(8)),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(display.ddraw2->CreateSurface(&desc, nullptr, nullptr), DDERR_INVALIDPARAMS);
  EXPECT_EQ(display.ddraw2->CreateSurface(nullptr, &made, nullptr), DDERR_INVALIDPARAMS);
}

TEST(Surfaces, ThePrimaryNeedsTheModeAndExactlyOneBackBuffer) {
  struct primary_case {
    const char *name;
    // Which of the two set-up steps are made before the primary is asked for. A mode needs the
    // exclusive level first, so no row has mode without level.
    bool level, mode;
    void (*change)(DDSURFACEDESC &);
    HRESULT expected;
  };
  const auto keep = [](DDSURFACEDESC &) {};
  // When neither level nor mode is set, the result names the level, so that check comes before the
  // one for the mode. The remaining rows have both and fail on the record itself: the wrong number
  // of back buffers, no chain, a size or system memory.
  const primary_case cases[] = {
      {"as the intro asks", true, true, keep, DD_OK},
      {"before any cooperative level", false, false, keep, DDERR_NOCOOPERATIVELEVELSET},
      {"before the mode", true, false, keep, DDERR_UNSUPPORTEDMODE},
      {"two back buffers", true, true, [](DDSURFACEDESC &d) { d.dwBackBufferCount = 2; },
       DDERR_UNSUPPORTED},
      {"no back buffer count", true, true,
       [](DDSURFACEDESC &d) { d.dwFlags &= ~DWORD(DDSD_BACKBUFFERCOUNT); }, DDERR_INVALIDPARAMS},
      {"without a chain", true, true,
       [](DDSURFACEDESC &d) { d.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE; }, DDERR_UNSUPPORTED},
      {"with a size", true, true,
       [](DDSURFACEDESC &d) {
         d.dwFlags |= DDSD_WIDTH | DDSD_HEIGHT;
         d.dwWidth = 640;
         d.dwHeight = 480;
       },
       DDERR_INVALIDPARAMS},
      {"in system memory", true, true,
       [](DDSURFACEDESC &d) { d.ddsCaps.dwCaps |= DDSCAPS_SYSTEMMEMORY; }, DDERR_INVALIDCAPS},
  };
  for (const primary_case &c : cases) {
    // Each row needs its own display, because a primary made by one row would make the next fail
    // with DDERR_PRIMARYSURFACEALREADYEXISTS.
    test_display display;
    ASSERT_EQ(DirectDrawCreate(nullptr, &display.ddraw, nullptr), DD_OK);
    ASSERT_EQ(
        display.ddraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void **>(&display.ddraw2)),
        DD_OK);
    if (c.level) {
      ASSERT_EQ(display.ddraw->SetCooperativeLevel(some_window(), 0x17), DD_OK);
    }
    if (c.mode) {
      ASSERT_EQ(display.ddraw2->SetDisplayMode(320, 240, 24, 0, 0), DD_OK);
    }
    DDSURFACEDESC desc = primary_desc();
    c.change(desc);
    // The result goes straight into display.primary, so a surface that is made has its place in
    // the fixture.
    EXPECT_EQ(display.ddraw2->CreateSurface(&desc, &display.primary, nullptr), c.expected)
        << c.name;
    // Success and a non-null pointer have to go together, in both directions.
    EXPECT_EQ(display.primary != nullptr, c.expected == DD_OK) << c.name;
  }
}

TEST(Surfaces, ReleasingThePrimaryTakesItsBackBufferAndAllowsANewOne) {
  test_display display;
  ASSERT_EQ(display.open(24), DD_OK);
  // The back buffer's count belongs to the chain: releasing it leaves it in place.
  EXPECT_EQ(display.back->Release(), 1u);
  // The release above returned 1, the reference that the chain holds. Drawing through the pointer
  // therefore still works as long as the primary exists.
  EXPECT_EQ(fill(display.back, 0x123456), DD_OK);
  EXPECT_EQ(display.primary->Release(), 0u);
  display.primary = nullptr;
  // The back buffer went with the primary, so this pointer is dropped without a release of its
  // own.
  display.back = nullptr;
  DDSURFACEDESC desc = primary_desc();
  // The creation succeeds because the release made room for a primary; with the first one still
  // alive it would be refused. The new chain then has to deliver a back buffer that can be drawn
  // on.
  ASSERT_EQ(display.ddraw2->CreateSurface(&desc, &display.primary, nullptr), DD_OK);
  DDSCAPS caps = {DDSCAPS_BACKBUFFER};
  ASSERT_EQ(display.primary->GetAttachedSurface(&caps, &display.back), DD_OK);
  EXPECT_EQ(fill(display.back, 0x654321), DD_OK);
}

TEST(Surfaces, OutliveTheDirectDrawObject) {
  test_display display;
  ASSERT_EQ(display.open(24), DD_OK);
  // Two surfaces in system memory, to have a source and a destination that do not depend on the
  // display, and one whose unspecified placement becomes local video memory.
  IDirectDrawSurface *in_memory = display.offscreen(40, 10, false, 0x840);
  IDirectDrawSurface *other = display.offscreen(40, 10, false, 0x840);
  IDirectDrawSurface *on_card = display.offscreen(40, 10, false, 0x40);
  // Drops the object while its surfaces are still held. That gives the display back, which is what
  // separates the two kinds of memory below.
  display.release_directdraw();
  EXPECT_EQ(display.host.observations().display_events.back(), "give back");
  // System memory stays usable; video memory went with the display, as a mode change loses it.
  EXPECT_EQ(fill(in_memory, 0x0A0B0C), DD_OK);
  EXPECT_EQ(other->BltFast(0, 0, in_memory, nullptr, DDBLTFAST_WAIT), DD_OK);
  // The last pixel of the 40x10 surface, so both the fill and the copy must have reached the far
  // corner.
  EXPECT_EQ(read_pixel(other, 39, 9), 0x0A0B0Cu);
  EXPECT_EQ(fill(on_card, 1), DDERR_SURFACELOST);
  EXPECT_EQ(display.primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
}

TEST(Surfaces, RecordsOfTheWrongSizeAreRefused) {
  test_display display;
  ASSERT_EQ(display.open(24), DD_OK);
  // Zero, four bytes short and four bytes over: the size has to match exactly, and a larger record
  // is no better than a smaller one.
  for (DWORD size :
       {DWORD(0), DWORD(sizeof(DDSURFACEDESC) - 4), DWORD(sizeof(DDSURFACEDESC) + 4)}) {
    DDSURFACEDESC desc;
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = size;
    EXPECT_EQ(display.back->GetSurfaceDesc(&desc), DDERR_INVALIDPARAMS) << size;
    // The refused Lock must not leave the surface locked, or the pixel read at the end of the test
    // could not get at it.
    EXPECT_EQ(display.back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_INVALIDPARAMS);
  }
  // The record is 32 bytes long, so 31 is just short of it and 36 is one field too long.
  for (DWORD size : {DWORD(0), DWORD(31), DWORD(36)}) {
    DDPIXELFORMAT format;
    std::memset(&format, 0, sizeof format);
    format.dwSize = size;
    EXPECT_EQ(display.primary->GetPixelFormat(&format), DDERR_INVALIDPARAMS) << size;
    // The zeroed mask is still zero, which shows that a refused record is not written to.
    EXPECT_EQ(format.dwGBitMask, 0u);
  }
  for (DWORD size : {DWORD(0), DWORD(sizeof(DDBLTFX) - 4)}) {
    DDBLTFX fx = fill_fx(0xFFFFFF);
    fx.dwSize = size;
    EXPECT_EQ(display.back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx),
              DDERR_INVALIDPARAMS)
        << size;
  }
  // A colour fill without the record has no colour to take, which counts as a wrong parameter too.
  EXPECT_EQ(display.back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, nullptr),
            DDERR_INVALIDPARAMS);
  // The refused fills asked for white, so a black pixel shows that none of them drew before
  // failing.
  EXPECT_EQ(read_pixel(display.back, 0, 0), 0u);
}

// --- BltFast -------------------------------------------------------------------------------

TEST(BltFast, RectangleRulesNeverClip) {
  // source is ignored when whole_source is set; a null rectangle is passed in its place.
  struct rect_case {
    const char *name;
    bool whole_source;
    RECT source;
    DWORD x, y;
    HRESULT expected;
  };
  // Source 20×10 into a 30×12 destination.
  const rect_case cases[] = {
      {"whole source", true, {}, 10, 2, DD_OK},
      {"inside", false, {3, 2, 9, 7}, 0, 0, DD_OK},
      {"flush with both corners", false, {0, 0, 20, 10}, 10, 2, DD_OK},
      {"right beyond the source", false, {3, 2, 21, 7}, 0, 0, DDERR_INVALIDRECT},
      {"bottom beyond the source", false, {0, 0, 4, 11}, 0, 0, DDERR_INVALIDRECT},
      {"left before the source", false, {-1, 0, 4, 4}, 0, 0, DDERR_INVALIDRECT},
      {"top before the source", false, {0, -2, 4, 4}, 0, 0, DDERR_INVALIDRECT},
      {"empty", false, {4, 4, 4, 8}, 0, 0, DDERR_INVALIDRECT},
      {"inverted", false, {8, 4, 4, 8}, 0, 0, DDERR_INVALIDRECT},
      {"whole source past the right edge", true, {}, 11, 0, DDERR_INVALIDRECT},
      {"whole source past the bottom", true, {}, 0, 3, DDERR_INVALIDRECT},
      {"position far outside", false, {0, 0, 2, 2}, 0xFFFFFFFF, 0, DDERR_INVALIDRECT},
  };
  for (DWORD bpp : {DWORD(24), DWORD(16)})
    for (const rect_case &c : cases) {
      test_display display;
      ASSERT_EQ(display.open(bpp), DD_OK);
      IDirectDrawSurface *source = display.offscreen(20, 10, false);
      IDirectDrawSurface *dest = display.offscreen(30, 12, false);
      // Avoiding 0 keeps the picture apart from the destination, which is filled with 0: a zero
      // found there later was not copied.
      const std::vector<std::uint32_t> picture = numbered(20, 10, bpp, 0);
      write_pixels(source, picture);
      ASSERT_EQ(fill(dest, 0), DD_OK);
      // A copy, because the row is const and BltFast takes a pointer to a rectangle it could
      // change.
      RECT rect = c.source;
      EXPECT_EQ(dest->BltFast(c.x, c.y, source, c.whole_source ? nullptr : &rect, DDBLTFAST_WAIT),
                c.expected)
          << c.name;
      // The rectangle that a null one stands for, so that the check below can treat both kinds
      // alike.
      const RECT from = c.whole_source ? RECT{0, 0, 20, 10} : c.source;
      const std::vector<std::uint32_t> after = read_pixels(dest);
      for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 30; ++x) {
          // Maps a destination pixel back to its source. In the row "inside", with source {3, 2,
          // 9, 7} placed at 0,0, pixel (5, 4) comes from (8, 6), which is picture[128]; pixel (6,
          // 0) maps to column 9, the exclusive right edge, and has to stay 0.
          const int sx = x - int(c.x) + from.left, sy = y - int(c.y) + from.top;
          const bool copied = c.expected == DD_OK && sx >= from.left && sx < from.right &&
                              sy >= from.top && sy < from.bottom;
          // For a refused copy all 360 pixels are expected to be 0, so a partial copy before the
          // error would be noticed.
          ASSERT_EQ(after[y * 30 + x], copied ? picture[sy * 20 + sx] : 0u)
              << c.name << " at " << x << "," << y << " bpp " << bpp;
        }
    }
}

TEST(BltFast, SourceKeyLeavesOutKeyPixelsInEveryFormat) {
  struct format_case {
    DWORD bpp;
    pixel_layout layout16;
  };
  const format_case cases[] = {
      {24, pixel_layout::rgb565}, {16, pixel_layout::rgb565}, {16, pixel_layout::rgb555}};
  for (const format_case &c : cases) {
    test_host_settings settings;
    settings.layout16 = c.layout16;
    test_display display(settings);
    ASSERT_EQ(display.open(c.bpp), DD_OK);
    // A logo-like picture: key in a checker of 3-pixel cells, and near-key colours elsewhere.
    IDirectDrawSurface *logo = display.offscreen(37, 5, true);
    // The key is kept out of the generated colours, so the key pixels are exactly those placed by
    // the loop below.
    std::vector<std::uint32_t> picture = numbered(37, 5, c.bpp, display.color_key);
    // Adding the cell number to the row number shifts the checker by one cell from row to row:
    // columns 0 to 2 are key in row 0 and opaque in row 1. Pixel 21 lies in cell 7 of row 0, which
    // is odd, and is divisible by 7, so it gets the near-key colour. A comparison that ignored the
    // lowest blue bit would wrongly drop it.
    for (int i = 0; i < 37 * 5; ++i)
      if ((i % 37 / 3 + i / 37) % 2 == 0)
        picture[i] = display.color_key;
      else if (i % 7 == 0)
        picture[i] = display.color_key ^ 1; // one blue bit away from the key
    write_pixels(logo, picture);
    // The value fits in 16 bits and differs from each of the three keys, so it can serve as
    // background at both depths.
    ASSERT_EQ(fill(display.back, 0x0842), DD_OK);
    ASSERT_EQ(display.back->BltFast(100, 50, logo, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT),
              DD_OK);
    const std::vector<std::uint32_t> screen = read_pixels(display.back);
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 37; ++x) {
        const std::uint32_t source = picture[y * 37 + x];
        // The logo's top left corner lies at (100, 50) on a screen 320 pixels wide. Where the
        // source has the key, the background must show through.
        ASSERT_EQ(screen[(50 + y) * 320 + 100 + x], source == display.color_key ? 0x0842 : source)
            << x << "," << y << " bpp " << c.bpp;
      }
    // Without the flag the key is copied like any colour.
    ASSERT_EQ(display.back->BltFast(0, 0, logo, nullptr, DDBLTFAST_WAIT), DD_OK);
    // Pixel 0 of the picture lies in a key cell, so this corner is key if the copy ignored the
    // surface's key.
    EXPECT_EQ(read_pixel(display.back, 0, 0), display.color_key);
  }
}

// Artwork copied keyed again and again is copied from lists of its opaque runs; every way of
// changing the artwork must show in the next copy, whole or in part.
TEST(BltFast, RepeatedKeyedCopiesFollowEveryChangeOfTheSource) {
  struct change_case {
    const char *name;
    // Gets the display as well, for making further surfaces or asking for the key, and the depth
    // for generating pixels that suit it.
    void (*change)(test_display &, IDirectDrawSurface *, DWORD bpp);
  };
  // The first row changes nothing and checks the repeated copy by itself. The others reach the
  // pixels by different routes: as the target of a copy, by a fill, through a lock and through a
  // device context.
  const change_case cases[] = {
      {"nothing", [](test_display &, IDirectDrawSurface *, DWORD) {}},
      {"BltFast into it",
       [](test_display &display, IDirectDrawSurface *logo, DWORD) {
         IDirectDrawSurface *patch = display.offscreen(10, 2, false);
         fill(patch, 0x0A0B0C);
         logo->BltFast(20, 1, patch, nullptr, DDBLTFAST_WAIT);
       }},
      {"a colour fill",
       [](test_display &display, IDirectDrawSurface *logo, DWORD) {
         // Filling with the key turns opaque pixels transparent. Runs remembered from before would
         // still draw them, so this checks the opposite direction from the patch, which covers key
         // pixels with a colour.
         DDBLTFX fx = fill_fx(display.color_key);
         RECT area = {0, 0, 30, 3};
         logo->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx);
       }},
      {"a lock", [](test_display &display, IDirectDrawSurface *logo,
                    DWORD bpp) { write_pixels(logo, numbered(40, 3, bpp, display.color_key)); }},
      {"GDI",
       [](test_display &, IDirectDrawSurface *logo, DWORD) {
         platform::dib_section dib;
         dib.width = 40;
         dib.height = 3;
         // 40 by 3 pixels of three bytes each. All bytes are equal, so the picture is a plain
         // grey.
         dib.bgr.assign(40 * 3 * 3, 0x40);
         HBITMAP bitmap = platform::create_dib_section_object(dib);
         HDC memory = CreateCompatibleDC(nullptr);
         SelectObject(memory, bitmap);
         HDC dc = nullptr;
         logo->GetDC(&dc);
         BitBlt(dc, 8, 0, 9, 3, memory, 0, 0, SRCCOPY);
         // The device context has to be given back before the next copy, since a surface with an
         // open one answers DDERR_SURFACEBUSY.
         logo->ReleaseDC(dc);
         // The memory context goes first, because a bitmap must not be deleted while it is
         // selected into one.
         DeleteDC(memory);
         DeleteObject(bitmap);
       }},
  };
  // The run lists are kept for 3-byte and 2-byte pixels alike.
  const std::pair<pixel_layout, DWORD> formats[] = {
      {pixel_layout::rgb888, 24}, {pixel_layout::rgb565, 16}, {pixel_layout::rgb555, 16}};
  for (auto [layout, bpp] : formats)
    for (const change_case &c : cases) {
      SCOPED_TRACE(int(layout));
      test_host_settings settings;
      // This setting concerns 16-bit modes. The 5-5-5 layout has to be asked for; the other two
      // entries run with the default settings.
      if (layout == pixel_layout::rgb555)
        settings.layout16 = layout;
      test_display display(settings);
      ASSERT_EQ(display.open(bpp), DD_OK);
      // Shortened for 16 bits, because a stored pixel could not equal the full 24-bit value when
      // read back.
      const std::uint32_t background = bpp == 24 ? 0x123456 : 0x3456;
      IDirectDrawSurface *logo = display.offscreen(40, 3, true);
      std::vector<std::uint32_t> picture = numbered(40, 3, bpp, display.color_key);
      // Leaves opaque runs of uneven length with gaps between them. In row 0 the opaque columns
      // are 6 to 8, 10 to 17, 25 to 26, 28 to 35 and 37 to 39, so single-pixel gaps occur as well
      // as wide ones.
      for (int i = 0; i < 120; ++i)
        if (i % 40 < 6 || (i % 40 > 17 && i % 40 < 25) || i % 9 == 0)
          picture[i] = display.color_key;
      write_pixels(logo, picture);
      // Several copies before the change, so that the run lists are already in use when the
      // artwork is altered.
      for (int copy = 0; copy < 4; ++copy)
        ASSERT_EQ(display.back->BltFast(0, 0, logo, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
      c.change(display, logo, bpp);
      // Wipes what the four copies left, so the screen shows just the copies made after the
      // change.
      ASSERT_EQ(fill(display.back, background), DD_OK);
      // Starts at column 3 and ends at 37, leaving out row 0 and the outer columns. A partial copy
      // must begin and end in the right place within a row, not just replay whole rows.
      RECT part = {3, 1, 37, 3};
      ASSERT_EQ(display.back->BltFast(100, 50, logo, nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
      ASSERT_EQ(display.back->BltFast(100, 60, logo, &part, DDBLTFAST_SRCCOLORKEY), DD_OK);
      // Read only now: a lock is a change too.
      const std::vector<std::uint32_t> now = read_pixels(logo);
      const std::vector<std::uint32_t> screen = read_pixels(display.back);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 40; ++x) {
          const std::uint32_t value = now[y * 40 + x];
          ASSERT_EQ(screen[(50 + y) * 320 + 100 + x],
                    value == display.color_key ? background : value)
              << c.name << " whole at " << x << "," << y;
          // The bottom needs no test here: part.bottom is 3 and y stays below 3.
          const bool in_part = x >= part.left && x < part.right && y >= part.top;
          const std::uint32_t part_value =
              in_part ? now[y * 40 + x] : display.color_key; // outside: left alone
          // Source pixel (3, 1), the corner of the part, lands on (100, 60); the rest follows with
          // the same offset.
          const int sx = 100 + x - part.left, sy = 60 + y - part.top;
          if (in_part) {
            ASSERT_EQ(screen[sy * 320 + sx],
                      part_value == display.color_key ? background : part_value)
                << c.name << " part at " << x << "," << y;
          }
        }
      // The part is 34 columns wide and covers screen columns 100 to 133. Columns 99 and 134 are
      // its neighbours and must still show the background.
      EXPECT_EQ(screen[60 * 320 + 99], background) << c.name;
      EXPECT_EQ(screen[60 * 320 + 134], background) << c.name;
    }
}

TEST(BltFast, KeyFlagsTheSourceCannotHonour) {
  test_display display;
  ASSERT_EQ(display.open(24), DD_OK);
  IDirectDrawSurface *unkeyed = display.offscreen(8, 8, false);
  // A colour other than black, so a copy that went ahead despite the error would show in the pixel
  // read at the end.
  ASSERT_EQ(fill(unkeyed, 0x112233), DD_OK);
  // Three different mistakes: a source key asked of a surface that has none, a destination key,
  // which is reported as unsupported, and no source at all.
  EXPECT_EQ(display.back->BltFast(0, 0, unkeyed, nullptr, DDBLTFAST_SRCCOLORKEY | DDBLTFAST_WAIT),
            DDERR_INVALIDPARAMS);
  EXPECT_EQ(display.back->BltFast(0, 0, unkeyed, nullptr, DDBLTFAST_DESTCOLORKEY),
            DDERR_UNSUPPORTED);
  EXPECT_EQ(display.back->BltFast(0, 0, nullptr, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDPARAMS);
  EXPECT_EQ(read_pixel(display.back, 0, 0), 0u);
}

TEST(BltFast, ScrollSpaceShiftsMoveOverlappingColumns) {
  struct shift_case {
    RECT source;
    int kept_from; // columns from here on keep their content
  };
  // kept_from is the width of the copied part: 332 - 2 = 330 columns move and columns 330 and 331
  // stay as they were; shifting by one moves 331 and leaves the last.
  const shift_case cases[] = {{{2, 0, 332, 17}, 330}, {{1, 0, 332, 17}, 331}};
  for (DWORD bpp : {DWORD(24), DWORD(16)})
    for (const shift_case &c : cases) {
      test_display display;
      ASSERT_EQ(display.open(bpp), DD_OK);
      IDirectDrawSurface *space = display.offscreen(332, 17, true);
      // Varied values make it visible when a column is taken from the wrong place or from one
      // already overwritten.
      const std::vector<std::uint32_t> before = numbered(332, 17, bpp, display.color_key);
      write_pixels(space, before);
      RECT source = c.source;
      ASSERT_EQ(space->BltFast(0, 0, space, &source, DDBLTFAST_WAIT), DD_OK);
      const std::vector<std::uint32_t> after = read_pixels(space);
      // The expected picture comes from the content before the call. With a shift of 2, column 0
      // holds the old column 2, column 329 the old 331, and column 330 itself. The copy runs over
      // its own source, so each column has to be read before it is overwritten.
      const int by = int(source.left);
      for (int y = 0; y < 17; ++y)
        for (int x = 0; x < 332; ++x)
          ASSERT_EQ(after[y * 332 + x], before[y * 332 + (x < c.kept_from ? x + by : x)])
              << x << "," << y << " shift " << by << " bpp " << bpp;
    }
}

TEST(BltFast, CopyWithinOneSurfaceToTheRight) {
  test_display display;
  ASSERT_EQ(display.open(24), DD_OK);
  IDirectDrawSurface *strip = display.offscreen(50, 3, false);
  const std::vector<std::uint32_t> before = numbered(50, 3, 24, 0);
  write_pixels(strip, before);
  RECT source = {0, 0, 45, 3};
  // The opposite direction needs the opposite care. Copied pixel by pixel from the left, column 5
  // would get column 0, and column 10 would then read that new value, repeating the first five
  // columns across the strip. The 45 columns moved by 5 end exactly at the edge, 50.
  ASSERT_EQ(strip->BltFast(5, 0, strip, &source, DDBLTFAST_WAIT), DD_OK);
  const std::vector<std::uint32_t> after = read_pixels(strip);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 50; ++x)
      ASSERT_EQ(after[y * 50 + x], before[y * 50 + (x < 5 ? x : x - 5)]) << x << "," << y;
}

// --- Blt colour fills ----------------------------------------------------------------------

TEST(Blt, ColourFillWritesTheRawValue) {
  struct fill_case {
    DWORD bpp;
    pixel_layout layout16;
    DWORD colour;
    // What a read of the surface returns, in the surface's own format. It differs from colour just
    // where that does not fit into the pixel.
    std::uint32_t stored;
  };
  const fill_case cases[] = {
      {24, pixel_layout::rgb565, 0x2E4A6C, 0x2E4A6C},
      {16, pixel_layout::rgb565, 0x1D51, 0x1D51},
      {16, pixel_layout::rgb555, 0x1D51, 0x1D51},   // not converted between 16-bit layouts
      {16, pixel_layout::rgb565, 0x00FF00, 0xFF00}, // a 24-bit value's low bytes, as given
  };
  for (const fill_case &c : cases) {
    test_host_settings settings;
    settings.layout16 = c.layout16;
    test_display display(settings);
    ASSERT_EQ(display.open(c.bpp), DD_OK);
    ASSERT_EQ(fill(display.back, c.colour), DD_OK);
    // Checks the whole surface, since the fill had no rectangle.
    for (std::uint32_t pixel : read_pixels(display.back))
      ASSERT_EQ(pixel, c.stored);
  }
}

TEST(Blt, FillOfADestinationRectangle) {
  test_display display;
  ASSERT_EQ(display.open(24), DD_OK);
  DDBLTFX fx = fill_fx(0xABCDEF);
  // Right and bottom are exclusive: columns 10 to 29 and rows 20 to 24, which makes 100 pixels.
  RECT area = {10, 20, 30, 25};
  ASSERT_EQ(display.back->Blt(&area, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  const std::vector<std::uint32_t> screen = read_pixels(display.back);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x)
      ASSERT_EQ(screen[y * 320 + x], (x >= 10 && x < 30 && y >= 20 && y < 25) ? 0xABCDEFu : 0u);
  // Fills follow the same rule as BltFast: a rectangle one column too wide, an empty one and one
  // that starts at -1 are refused, not trimmed.
  for (RECT bad : {RECT{300, 0, 321, 5}, RECT{0, 0, 0, 5}, RECT{-1, 0, 5, 5}}) {
    EXPECT_EQ(display.back->Blt(&bad, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
  }
  // Without the colour fill flag this is a copy from a source surface, a use of Blt that is
  // answered as unsupported.
  EXPECT_EQ(display.back->Blt(nullptr, display.primary, nullptr, DDBLT_WAIT, &fx),
            DDERR_UNSUPPORTED);
}

// --- Flip and the lost display -------------------------------------------------------------

TEST(Flip, SwapsTheStoresAndPresentsTheFrontAtTheVerticalBlank) {
  test_host_settings settings;
  // Flips are numbered from 1; these two are the ones whose frames are kept for the checks below.
  settings.capture_flips = {1, 2};
  test_display display(settings);
  ASSERT_EQ(display.open(24), DD_OK);
  ASSERT_EQ(fill(display.back, 0x111111), DD_OK);
  // Front and back get different greys, so each flip shows which store has ended up where.
  ASSERT_EQ(fill(display.primary, 0x222222), DD_OK);
  ASSERT_EQ(display.primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  // The primary shows what was drawn; the back buffer now holds the former front.
  EXPECT_EQ(read_pixel(display.primary, 5, 5), 0x111111u);
  EXPECT_EQ(read_pixel(display.back, 5, 5), 0x222222u);
  // With just two stores, a second flip brings back the first arrangement, and the former front is
  // shown again.
  ASSERT_EQ(display.primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  EXPECT_EQ(read_pixel(display.primary, 5, 5), 0x222222u);

  const auto &frames = display.host.observations().frames;
  ASSERT_EQ(frames.size(), 2u);
  // A captured frame holds three bytes per pixel without padding: 230400 bytes.
  ASSERT_EQ(frames[0].pixels.size(), 320u * 240 * 3);
  // The first byte of one frame and the last of the other check both ends. As the colours are
  // greys, the order of the channels plays no part.
  EXPECT_EQ(frames[0].pixels[0], 0x11);
  EXPECT_EQ(frames[1].pixels[320 * 240 * 3 - 1], 0x22);
  // Each waited for its own vertical blank of the 60 Hz display.
  EXPECT_EQ(frames[0].clock, 16u);
  // The second blank falls at 2000 / 60 = 33.3 ms, cut to 33. Adding up intervals already cut to
  // 16 would give 32, so the time must come from the number of blanks.
  EXPECT_EQ(frames[1].clock, 33u);
}

TEST(Flip, OnlyThePrimaryFlips) {
  test_display display;
  ASSERT_EQ(display.open(24), DD_OK);
  // As large as the screen, so its size cannot be the reason for the refusal.
  IDirectDrawSurface *plain = display.offscreen(320, 240, false);
  EXPECT_EQ(display.back->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
  EXPECT_EQ(plain->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
  // A target other than null is accepted when it is the chain's own back buffer, as the next line
  // shows; an unrelated surface is a wrong parameter.
  EXPECT_EQ(display.primary->Flip(plain, DDFLIP_WAIT), DDERR_INVALIDPARAMS);
  EXPECT_EQ(display.primary->Flip(display.back, DDFLIP_WAIT), DD_OK);
  // The three refused flips are not counted.
  EXPECT_EQ(display.host.observations().flips, 1);
}

TEST(Flip, ALostDisplayStaysLost) {
  test_host_settings settings;
  // The first flip still works, and the display is lost when the second is asked for.
  settings.display_lost_at_flip = 2;
  test_display display(settings);
  ASSERT_EQ(display.open(24), DD_OK);
  // Non-local video memory is lost along with the display, just like the chain itself. The two
  // surfaces below are in system memory and are expected to survive.
  IDirectDrawSurface *background = display.offscreen(640, 480, false, 0x20004040);
  IDirectDrawSurface *in_memory = display.offscreen(16, 16, false, 0x840);
  IDirectDrawSurface *other = display.offscreen(16, 16, false, 0x840);
  EXPECT_EQ(display.primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  EXPECT_EQ(display.primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
  // The loss lasts beyond the flip that brought it about, and the count below shows that the
  // failed flips presented nothing.
  EXPECT_EQ(display.primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
  EXPECT_EQ(display.host.observations().flips, 1);
  // Drawing on the display's memory fails the same way; system memory is untouched by it.
  RECT source = {0, 0, 320, 240};
  EXPECT_EQ(display.back->BltFast(0, 0, background, &source, DDBLTFAST_WAIT), DDERR_SURFACELOST);
  EXPECT_EQ(fill(display.back, 0), DDERR_SURFACELOST);
  HDC dc = nullptr;
  EXPECT_EQ(background->GetDC(&dc), DDERR_SURFACELOST);
  EXPECT_EQ(fill(in_memory, 0x3C3C3C), DD_OK);
  EXPECT_EQ(other->BltFast(0, 0, in_memory, nullptr, DDBLTFAST_WAIT), DD_OK);
}

// --- Locks and device contexts -------------------------------------------------------------

TEST(Access, ALockedOrDrawnOnSurfaceRefusesBlits) {
  test_display display;
  ASSERT_EQ(display.open(24), DD_OK);
  IDirectDrawSurface *surface = display.offscreen(16, 16, false);
  HDC dc = nullptr;
  ASSERT_EQ(surface->GetDC(&dc), DD_OK);
  ASSERT_NE(dc, nullptr);
  HDC second = nullptr;
  // A surface gives out one device context at a time.
  EXPECT_EQ(surface->GetDC(&second), DDERR_DCALREADYCREATED);
  // It is the source that is busy here, and that is enough to refuse the copy although the
  // destination is free.
  EXPECT_EQ(display.back->BltFast(0, 0, surface, nullptr, DDBLTFAST_WAIT), DDERR_SURFACEBUSY);
  EXPECT_EQ(fill(surface, 1), DDERR_SURFACEBUSY);
  // A handle that does not belong to the surface is refused and leaves the open context as it is,
  // so the correct release afterwards still succeeds.
  EXPECT_EQ(surface->ReleaseDC(reinterpret_cast<HDC>(std::uintptr_t(0x99))), DDERR_INVALIDPARAMS);
  EXPECT_EQ(surface->ReleaseDC(dc), DD_OK);
  EXPECT_EQ(surface->ReleaseDC(dc), DDERR_NODC);

  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  // A lock excludes a second lock as well as a device context. Both refusals must leave the first
  // lock in place, because the Unlock below has to succeed once and just once.
  EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  EXPECT_EQ(surface->GetDC(&dc), DDERR_SURFACEBUSY);
  EXPECT_EQ(surface->Unlock(nullptr), DD_OK);
  EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED);
  // Once the context and the lock are both gone, the surface can be copied from again.
  EXPECT_EQ(display.back->BltFast(0, 0, surface, nullptr, DDBLTFAST_WAIT), DD_OK);
}

// --- The fault plan ------------------------------------------------------------------------

// Every call whose failure the intro reports, made once each in the intro's order up to the
// first failure; the results in order.
std::vector<std::pair<std::string, HRESULT>> make_every_call(test_display &display) {
  std::vector<std::pair<std::string, HRESULT>> results;
  // Records the result before judging it, so the failing call is the last entry. Anything but
  // DD_OK counts as a failure here, including success codes such as DD_FALSE.
  auto note = [&](const char *call, HRESULT result) {
    results.emplace_back(call, result);
    return result == DD_OK;
  };
  DDSURFACEDESC desc = primary_desc();
  DDPIXELFORMAT format;
  std::memset(&format, 0, sizeof format);
  format.dwSize = sizeof format;
  DDSCAPS caps = {DDSCAPS_BACKBUFFER};
  DDBLTFX fx = fill_fx(0x445566);
  DDSURFACEDESC described;
  std::memset(&described, 0, sizeof described);
  described.dwSize = sizeof described;
  HDC dc = nullptr;
  // The order and the short-circuiting && protect the pointers: each call uses what an earlier one
  // delivered. If QueryInterface fails, for instance, ddraw2 is not set and SetDisplayMode must
  // not be evaluated.
  const bool all_made =
      note("DirectDrawCreate", DirectDrawCreate(nullptr, &display.ddraw, nullptr)) &&
      note("SetCooperativeLevel", display.ddraw->SetCooperativeLevel(some_window(), 0x17)) &&
      note("QueryInterface", display.ddraw->QueryInterface(
                                 IID_IDirectDraw2, reinterpret_cast<void **>(&display.ddraw2))) &&
      note("SetDisplayMode", display.ddraw2->SetDisplayMode(320, 240, 24, 0, 0)) &&
      note("CreateSurface", display.ddraw2->CreateSurface(&desc, &display.primary, nullptr)) &&
      note("GetPixelFormat", display.primary->GetPixelFormat(&format)) &&
      note("GetAttachedSurface", display.primary->GetAttachedSurface(&caps, &display.back)) &&
      note("Blt",
           display.back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx)) &&
      note("BltFast", display.back->BltFast(0, 0, display.primary, nullptr, DDBLTFAST_WAIT)) &&
      note("Flip", display.primary->Flip(nullptr, DDFLIP_WAIT)) &&
      note("GetSurfaceDesc", display.primary->GetSurfaceDesc(&described)) &&
      note("GetDC", display.primary->GetDC(&dc));
  // GetDC comes last in the chain, so there is a context to release just when all calls succeeded.
  if (all_made)
    display.primary->ReleaseDC(dc);
  return results;
}

TEST(DirectDrawFaults, EachCallReturnsThePlannedResultInsteadOfWorking) {
  // The same names as make_every_call notes. They also select the call in the fault plan, so a
  // call added there needs its name here too.
  const char *calls[] = {"DirectDrawCreate",
                         "SetCooperativeLevel",
                         "QueryInterface",
                         "SetDisplayMode",
                         "CreateSurface",
                         "GetPixelFormat",
                         "GetAttachedSurface",
                         "Blt",
                         "BltFast",
                         "Flip",
                         "GetSurfaceDesc",
                         "GetDC"};
  // One code for all calls, so a match shows that the planned value was passed through and not
  // some error of the call's own.
  const HRESULT planned = DDERR_OUTOFVIDEOMEMORY;
  for (const char *call : calls) {
    test_host_settings settings;
    // The call's name, which use of it is to fail, counted from 1, and the result to return.
    settings.faults = {{call, 1, planned}};
    test_display display(settings);
    const auto results = make_every_call(display);
    ASSERT_FALSE(results.empty());
    // Everything before the planned call works; the planned call is where it stops.
    EXPECT_EQ(results.back(), std::make_pair(std::string(call), planned));
    // Leaves out the last entry, which is the planned failure. When DirectDrawCreate is the
    // planned call, it is the sole entry and nothing remains to check.
    for (std::size_t i = 0; i + 1 < results.size(); ++i)
      EXPECT_EQ(results[i].second, DD_OK) << results[i].first << " with " << call << " planned";
  }
}

TEST(DirectDrawFaults, APlannedFailureDoesNoWork) {
  test_host_settings settings;
  // Uses are counted separately for each name: the entry for "Blt" lets the first fill work and
  // stops the second, however many other calls come between.
  settings.faults = {{"SetDisplayMode", 1, DDERR_GENERIC},
                     {"Blt", 2, DD_FALSE}, // not an error, yet not DD_OK
                     {"BltFast", 2, DDERR_GENERIC},
                     {"Flip", 1, DDERR_SURFACELOST}};
  test_display display(settings);
  // open gets as far as the mode and passes the planned result on. The empty event list shows that
  // the display was not taken.
  EXPECT_EQ(display.open(24), DDERR_GENERIC);
  EXPECT_TRUE(display.host.observations().display_events.empty());
  // The plan covered just the first use, so asking again works. The steps that open did not reach
  // are made by hand from here, now at 16 bits.
  ASSERT_EQ(display.ddraw2->SetDisplayMode(320, 240, 16, 0, 0), DD_OK);
  DDSURFACEDESC desc = primary_desc();
  ASSERT_EQ(display.ddraw2->CreateSurface(&desc, &display.primary, nullptr), DD_OK);
  DDSCAPS caps = {DDSCAPS_BACKBUFFER};
  ASSERT_EQ(display.primary->GetAttachedSurface(&caps, &display.back), DD_OK);

  EXPECT_EQ(fill(display.back, 0x1111), DD_OK);
  // The second Blt, the planned one. The first colour is still there afterwards, so the fill was
  // not carried out even though DD_FALSE is no error code.
  EXPECT_EQ(fill(display.back, 0x2222), DD_FALSE);
  EXPECT_EQ(read_pixel(display.back, 0, 0), 0x1111u);
  IDirectDrawSurface *source = display.offscreen(4, 4, false);
  ASSERT_EQ(fill(source, 0x3333), DD_OK);
  EXPECT_EQ(display.back->BltFast(0, 0, source, nullptr, DDBLTFAST_WAIT), DD_OK);
  // Gives the source a new colour between the two copies. If the planned second copy had done its
  // work, the back buffer would read 0x4444 instead of 0x3333.
  ASSERT_EQ(fill(source, 0x4444), DD_OK);
  EXPECT_EQ(display.back->BltFast(0, 0, source, nullptr, DDBLTFAST_WAIT), DDERR_GENERIC);
  EXPECT_EQ(read_pixel(display.back, 0, 0), 0x3333u);
  // The planned result just reports a loss. Unlike display_lost_at_flip, it leaves the display
  // working, so the next flip succeeds and is the first to be counted.
  EXPECT_EQ(display.primary->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
  EXPECT_EQ(display.host.observations().flips, 0);
  EXPECT_EQ(display.primary->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  EXPECT_EQ(display.host.observations().flips, 1);
}

} // namespace
