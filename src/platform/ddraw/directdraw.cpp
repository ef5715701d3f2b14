// DirectDrawCreate and the DirectDraw object: one object behind the IDirectDraw and IDirectDraw2
// interfaces, owning the cooperative level and the emulated display's mode.
#include "core/fault_plan.h"
#include "ddraw/display_state.h"
#include "host/host.h"

#include <memory>
#include <new>

// Turns a client's calls into changes of one display_state, which is shared with the surfaces made
// from it. The order is fixed: SetCooperativeLevel must grant exclusive use before SetDisplayMode
// takes the host's display, and a mode must be set before create_surface accepts a request. Going
// back to the normal level, or the last Release, gives the display back, after which
// video_memory_lost answers true. g_exclusive_owner settles which object may hold the display.
const GUID IID_IDirectDraw = {
    0x6C14DB80, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const GUID IID_IDirectDraw2 = {
    0xB3A6F3E0, 0x2B43, 0x11CF, {0xA2, 0xDE, 0x00, 0xAA, 0x00, 0xB9, 0x33, 0x56}};
const GUID IID_IDirectDrawSurface = {
    0x6C14DB81, 0xA733, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};

namespace platform {

// The two kept flags answer first, so the host is asked only while this object has its display.
// Before a mode was ever set the answer is false.
bool display_state::video_memory_lost() const {
  if (lost_for_good || given_back)
    return true;
  return display_taken && current_display().display_lost();
}

// Does nothing unless the display is taken, so it has to run before leave_exclusive_mode clears
// display_taken.
void display_state::remember_host_loss() {
  if (display_taken && current_display().display_lost())
    lost_for_good = true;
}

namespace {

constexpr DWORD known_levels =
    DDSCL_FULLSCREEN | DDSCL_ALLOWREBOOT | DDSCL_NOWINDOWCHANGES | DDSCL_NORMAL | DDSCL_EXCLUSIVE;

// The one DirectDraw object that holds the display exclusively, if any.
display_state *g_exclusive_owner = nullptr;

// Each base is a separate subobject with its own address, so QueryInterface casts to the exact
// interface asked for. One set of overrides and one count serve both.
class directdraw final : public IDirectDraw, public IDirectDraw2 {
public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **object) override {
    if (!object)
      return E_POINTER;
    *object = nullptr;
    if (HRESULT planned = fault_for_call("QueryInterface"))
      return planned;
    if (IsEqualGUID(riid, IID_IDirectDraw))
      *object = static_cast<IDirectDraw *>(this);
    else if (IsEqualGUID(riid, IID_IDirectDraw2))
      *object = static_cast<IDirectDraw2 *>(this);
    else
      return E_NOINTERFACE;
    ++refs_;
    return S_OK;
  }

  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }

  ULONG STDMETHODCALLTYPE Release() override {
    if (--refs_ > 0)
      return refs_;
    // Must come before the delete: surfaces may keep display_ alive, and they learn from it that
    // the display is gone.
    leave_exclusive_mode();
    delete this;
    return 0;
  }

  // Comparing normal with exclusive refuses both together as well as neither. DDSCL_EXCLUSIVE
  // alone fails for want of DDSCL_FULLSCREEN, and DDSCL_NORMAL with DDSCL_FULLSCREEN fails too. An
  // owner may repeat its exclusive request.
  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD flags) override {
    if (HRESULT planned = fault_for_call("SetCooperativeLevel"))
      return planned;
    const bool normal = flags & DDSCL_NORMAL;
    const bool exclusive = flags & DDSCL_EXCLUSIVE;
    const bool fullscreen = flags & DDSCL_FULLSCREEN;
    // Exactly one of the two levels; exclusive use is full-screen use, and needs the window.
    if ((flags & ~known_levels) || normal == exclusive || exclusive != fullscreen ||
        (exclusive && !window))
      return DDERR_INVALIDPARAMS;
    if (exclusive && g_exclusive_owner && g_exclusive_owner != display_.get())
      return DDERR_EXCLUSIVEMODEALREADYSET;
    if (!exclusive)
      leave_exclusive_mode();
    display_->cooperative = true;
    display_->exclusive = exclusive;
    display_->window = window;
    if (exclusive)
      g_exclusive_owner = display_.get();
    return DD_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateSurface(LPDDSURFACEDESC desc, LPDIRECTDRAWSURFACE *surface,
                                          IUnknown *outer) override {
    if (outer) {
      if (surface)
        *surface = nullptr;
      return CLASS_E_NOAGGREGATION;
    }
    return create_surface(display_, desc, surface);
  }

  HRESULT STDMETHODCALLTYPE SetDisplayMode(DWORD width, DWORD height, DWORD bpp, DWORD refresh_rate,
                                           DWORD flags) override {
    if (HRESULT planned = fault_for_call("SetDisplayMode"))
      return planned;
    if (flags != 0)
      return DDERR_INVALIDPARAMS;
    if (!display_->exclusive)
      return DDERR_NOEXCLUSIVEMODE;
    // Reached only in exclusive mode, so no other object can be holding the display.
    host_display &display_host = current_display();
    // Surfaces exist in 24 and 16 bits only; the refresh is the display's own.
    if (width != DWORD(display_width) || height != DWORD(display_height) ||
        (bpp != 24 && bpp != 16) || refresh_rate != 0 ||
        !display_offers(display_host.offer(), int(width), int(height), int(bpp)))
      return DDERR_INVALIDMODE;
    display_host.take_display(int(width), int(height), int(bpp));
    display_->mode_set = true;
    display_->width = int(width);
    display_->height = int(height);
    // The 16-bit layout depends on what the host offers; 24 bits has one fixed layout. Surfaces
    // copy the layout when they are made, so a later mode change leaves existing ones as they are.
    display_->layout =
        bpp == 24 ? pixel_layout::rgb888 : layout_for_depth(display_host.offer(), 16);
    display_->display_taken = true;
    display_->given_back = false;
    return DD_OK;
  }

private:
  // Gives the display back to the desktop, as leaving exclusive mode does.
  void leave_exclusive_mode() {
    if (display_->display_taken) {
      // The host's loss has to be read while display_taken is still true and before the display
      // goes back.
      display_->remember_host_loss();
      current_display().give_display_back();
      display_->display_taken = false;
      display_->given_back = true;
    }
    display_->exclusive = false;
    // Another object may be the owner, and its claim must survive this one leaving.
    if (g_exclusive_owner == display_.get())
      g_exclusive_owner = nullptr;
  }

  ULONG refs_ = 1;
  std::shared_ptr<display_state> display_ = std::make_shared<display_state>();
};

} // namespace

void reset_directdraw() { g_exclusive_owner = nullptr; }

} // namespace platform

HRESULT WINAPI DirectDrawCreate(GUID *driver, LPDIRECTDRAW *directdraw, IUnknown *outer) {
  if (directdraw)
    *directdraw = nullptr;
  if (HRESULT planned = platform::fault_for_call("DirectDrawCreate"))
    return planned;
  if (!directdraw)
    return DDERR_INVALIDPARAMS;
  if (outer)
    return CLASS_E_NOAGGREGATION;
  // Only the default display driver exists.
  if (driver)
    return DDERR_INVALIDDIRECTDRAWGUID;
  // The new object starts with one reference, which passes to the caller. Its display_state is
  // allocated here too, so either allocation failing ends in DDERR_OUTOFMEMORY with the result
  // still null.
  try {
    *directdraw = static_cast<IDirectDraw *>(new platform::directdraw);
  } catch (const std::bad_alloc &) {
    return DDERR_OUTOFMEMORY;
  }
  return DD_OK;
}
