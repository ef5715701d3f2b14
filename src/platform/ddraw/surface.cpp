// IDirectDrawSurface: offscreen surfaces and the primary with its one back buffer, over pixel
// stores in memory. Placement in video or system memory is bookkeeping: where a surface lives
// only decides whether it is lost with the display.
#include "core/fault_plan.h"
#include "core/pixel_copy.h"
#include "ddraw/display_state.h"
#include "gdi/device_context.h"
#include "host/host.h"

#include <cstring>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Builds surfaces from checked requests and carries out drawing, locking and flipping on them.
// create_surface passes a request through check_request, allocates the stores and hands out a
// surface with one reference; a primary also gets its back buffer. Drawing calls share a path:
// refuse_drawing rules out lost or busy surfaces, inside checks rectangles, changed drops stale
// run lists, and the pixel functions then work without clipping. A lock or a device context makes
// a surface busy until it is released. Loss is read from the display_state that the surfaces share
// with their DirectDraw object.
constexpr DWORD requestable_caps =
    DDSCAPS_COMPLEX | DDSCAPS_FLIP | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_PRIMARYSURFACE |
    DDSCAPS_SYSTEMMEMORY | DDSCAPS_VIDEOMEMORY | DDSCAPS_LOCALVIDMEM | DDSCAPS_NONLOCALVIDMEM;
constexpr DWORD understood_flags =
    DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_BACKBUFFERCOUNT | DDSD_PIXELFORMAT | DDSD_CKSRCBLT;
// Keeps sides small enough for the int arithmetic of pitch_for and for the 16-bit column bounds in
// opaque_runs.
constexpr DWORD largest_side = 8192;
// 64 MiB for one store. Both sides at their limit exceed it even at two bytes a pixel: 16384 bytes
// a row times 8192 rows is 128 MiB.
constexpr std::size_t largest_store = std::size_t(64) << 20;

// Leaves dwSize alone: callers have either checked it already or set it themselves.
void describe_format(pixel_layout layout, DDPIXELFORMAT &format) {
  const channel_masks masks = masks_of(layout);
  format.dwFlags = DDPF_RGB;
  format.dwFourCC = 0;
  format.dwRGBBitCount = DWORD(bits_per_pixel(layout));
  format.dwRBitMask = masks.red;
  format.dwGBitMask = masks.green;
  format.dwBBitMask = masks.blue;
  format.dwRGBAlphaBitMask = 0;
}

// Surfaces have no format of their own choosing: a requested format can only confirm the
// display's. An alpha mask is refused even when the colour masks agree.
bool format_matches(pixel_layout layout, const DDPIXELFORMAT &format) {
  DDPIXELFORMAT ours{};
  describe_format(layout, ours);
  return format.dwSize == sizeof(DDPIXELFORMAT) && (format.dwFlags & DDPF_RGB) &&
         format.dwRGBBitCount == ours.dwRGBBitCount && format.dwRBitMask == ours.dwRBitMask &&
         format.dwGBitMask == ours.dwGBitMask && format.dwBBitMask == ours.dwBBitMask &&
         format.dwRGBAlphaBitMask == 0;
}

// Rows start on 8-byte boundaries, as display drivers lay them out.
int pitch_for(int width, pixel_layout layout) { return (width * bytes_per_pixel(layout) + 7) & ~7; }

// Where the caller asked for a surface, completed as the driver places it.
DWORD placed_caps(DWORD caps) {
  if (caps & DDSCAPS_SYSTEMMEMORY)
    return caps;
  caps |= DDSCAPS_VIDEOMEMORY;
  if (!(caps & DDSCAPS_NONLOCALVIDMEM))
    caps |= DDSCAPS_LOCALVIDMEM;
  return caps;
}

// Owns its pixels in store_, while pixels_ is the view of them given to the copy, GDI and host
// functions. The view must be pointed anew whenever store_ changes places.
class surface final : public IDirectDrawSurface {
public:
  // The store must already have been sized by new_store for the same width, height and layout,
  // since the pitch is worked out again here rather than passed in.
  surface(std::shared_ptr<display_state> display, std::vector<std::uint8_t> store, int width,
          int height, DWORD caps)
      : display_(std::move(display)), store_(std::move(store)), caps_(caps) {
    pixels_.pixels = store_.data();
    pixels_.pitch = pitch_for(width, display_->layout);
    pixels_.width = width;
    pixels_.height = height;
    pixels_.layout = display_->layout;
  }

  // The device context draws into store_, so it has to go first; members are destroyed only after
  // this body ends.
  ~surface() {
    if (dc_)
      delete_surface_dc(dc_);
  }

  // Called only while the surface is being created, before any copy, so run lists never have to be
  // rebuilt for another key.
  void set_source_key(const DDCOLORKEY &key) {
    keyed_ = true;
    key_ = key;
  }

  // The primary owns its back buffer; they are released together.
  void attach_back_buffer(std::unique_ptr<surface> back) {
    back_ = std::move(back);
    back_->implicit_ = true;
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void **object) override {
    if (!object)
      return E_POINTER;
    *object = nullptr;
    if (!IsEqualGUID(riid, IID_IDirectDrawSurface))
      return E_NOINTERFACE;
    *object = static_cast<IDirectDrawSurface *>(this);
    AddRef();
    return S_OK;
  }

  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }

  // A back buffer's count stops at 1: after GetAttachedSurface raises it to 2, one Release returns
  // 1, and so does every further one.
  ULONG STDMETHODCALLTYPE Release() override {
    // A back buffer belongs to its chain: its own count never ends it.
    if (implicit_)
      return refs_ > 1 ? --refs_ : refs_;
    if (--refs_ > 0)
      return refs_;
    // Only a primary has a back buffer, so this frees the display for a new primary without
    // looking at the caps.
    if (back_)
      display_->primary_exists = false;
    delete this;
    return 0;
  }

  // Only colour fills are carried out, so the source surface and source rectangle are ignored. The
  // fill value is a raw pixel value in the surface's layout. Without a destination rectangle the
  // whole surface is filled.
  HRESULT STDMETHODCALLTYPE Blt(LPRECT dest_rect, LPDIRECTDRAWSURFACE, LPRECT, DWORD flags,
                                LPDDBLTFX fx) override {
    if (HRESULT planned = fault_for_call("Blt"))
      return planned;
    if (!(flags & DDBLT_COLORFILL))
      return DDERR_UNSUPPORTED;
    if ((flags & ~DWORD(DDBLT_COLORFILL | DDBLT_WAIT)) || !fx || fx->dwSize != sizeof(DDBLTFX))
      return DDERR_INVALIDPARAMS;
    if (HRESULT refused = refuse_drawing())
      return refused;
    RECT area = {0, 0, pixels_.width, pixels_.height};
    if (dest_rect) {
      if (!inside(*dest_rect, pixels_.width, pixels_.height))
        return DDERR_INVALIDRECT;
      area = *dest_rect;
    }
    changed();
    fill_pixels(pixels_, area.left, area.top, area.right - area.left, area.bottom - area.top,
                fx->dwFillColor);
    return DD_OK;
  }

  // Checks run from flags to key, loss, busy state, layout and rectangles, and nothing is changed
  // until they have all passed. Copying within one surface is allowed.
  HRESULT STDMETHODCALLTYPE BltFast(DWORD x, DWORD y, LPDIRECTDRAWSURFACE source_interface,
                                    LPRECT source_rect, DWORD transfer) override {
    if (HRESULT planned = fault_for_call("BltFast"))
      return planned;
    if (!source_interface ||
        (transfer & ~DWORD(DDBLTFAST_SRCCOLORKEY | DDBLTFAST_DESTCOLORKEY | DDBLTFAST_WAIT)))
      return DDERR_INVALIDPARAMS;
    // The emulation layer has no destination keying.
    if (transfer & DDBLTFAST_DESTCOLORKEY)
      return DDERR_UNSUPPORTED;
    // The cast is unchecked, so the source must be a surface of this class.
    surface &source = *static_cast<surface *>(source_interface);
    const bool keyed = transfer & DDBLTFAST_SRCCOLORKEY;
    if (keyed && !source.keyed_)
      return DDERR_INVALIDPARAMS;
    if (HRESULT refused = refuse_drawing(&source))
      return refused;
    // Surfaces made under different display modes can differ in layout, and the copy functions do
    // not convert.
    if (source.pixels_.layout != pixels_.layout)
      return DDERR_INVALIDPIXELFORMAT;
    RECT from = {0, 0, source.pixels_.width, source.pixels_.height};
    if (source_rect) {
      if (!inside(*source_rect, source.pixels_.width, source.pixels_.height))
        return DDERR_INVALIDRECT;
      from = *source_rect;
    }
    // Never clipped: the whole block must land inside the destination.
    const LONG width = from.right - from.left, height = from.bottom - from.top;
    // The sums are made in 64 bits because x and y are unsigned 32-bit values. With x at
    // 0xFFFFFFF0 and a width of 32, a 32-bit sum would wrap to 16 and pass. Once this check holds,
    // the casts to int below lose nothing.
    if (std::uint64_t(x) + std::uint64_t(width) > std::uint64_t(pixels_.width) ||
        std::uint64_t(y) + std::uint64_t(height) > std::uint64_t(pixels_.height))
      return DDERR_INVALIDRECT;
    const blit_area area{from.left, from.top, int(x), int(y), width, height};
    // Only the destination's runs are dropped; those of a separate source stay usable for its next
    // copy.
    changed();
    if (!keyed)
      copy_pixels(pixels_, source.pixels_, area);
    else if (&source != this && source.runs_for(area))
      copy_runs(pixels_, source.pixels_, *source.runs_, area);
    else
      copy_pixels_keyed(pixels_, source.pixels_, area, source.key_.dwColorSpaceLowValue);
    return DD_OK;
  }

  // A target may be null or the one back buffer. Loss is tested without asking where the surface
  // lives, because a primary is always placed in video memory.
  HRESULT STDMETHODCALLTYPE Flip(LPDIRECTDRAWSURFACE target, DWORD flags) override {
    if (HRESULT planned = fault_for_call("Flip"))
      return planned;
    if (!back_)
      return DDERR_NOTFLIPPABLE;
    if ((target && target != back_.get()) || (flags & ~DWORD(DDFLIP_WAIT)))
      return DDERR_INVALIDPARAMS;
    if (display_->video_memory_lost())
      return DDERR_SURFACELOST;
    // A device context or a locked pointer refers to a particular store, so neither surface may
    // have one while the stores are swapped.
    if (busy() || back_->busy())
      return DDERR_SURFACEBUSY;
    // The stores change places: this surface always shows the front, the back buffer is
    // always the one drawn into.
    changed();
    back_->changed();
    // Swapping the vectors exchanges their buffers without copying pixels. Both surfaces have the
    // same size, pitch and layout, so only the two pixel pointers below need to follow.
    std::swap(store_, back_->store_);
    pixels_.pixels = store_.data();
    back_->pixels_.pixels = back_->store_.data();
    host_display &display_host = current_display();
    // The wait comes before presenting, so that the new front is handed over after the blank.
    if (flags & DDFLIP_WAIT)
      display_host.wait_vertical_blank();
    display_host.present(pixels_);
    return DD_OK;
  }

  HRESULT STDMETHODCALLTYPE GetAttachedSurface(LPDDSCAPS caps,
                                               LPDIRECTDRAWSURFACE *attached) override {
    if (attached)
      *attached = nullptr;
    if (HRESULT planned = fault_for_call("GetAttachedSurface"))
      return planned;
    if (!caps || !attached)
      return DDERR_INVALIDPARAMS;
    // Every requested cap must be present on the back buffer. DDSCAPS_BACKBUFFER finds it;
    // DDSCAPS_PRIMARYSURFACE does not, as create_surface removes that bit from it.
    if (!back_ || caps->dwCaps == 0 || (back_->caps_ & caps->dwCaps) != caps->dwCaps)
      return DDERR_NOTFOUND;
    // The caller gets a counted reference, though the buffer still ends with its primary whatever
    // that count is.
    back_->AddRef();
    *attached = back_.get();
    return DD_OK;
  }

  HRESULT STDMETHODCALLTYPE GetDC(HDC *dc) override {
    if (dc)
      *dc = nullptr;
    if (HRESULT planned = fault_for_call("GetDC"))
      return planned;
    if (!dc)
      return DDERR_INVALIDPARAMS;
    if (in_video_memory() && display_->video_memory_lost())
      return DDERR_SURFACELOST;
    if (dc_)
      return DDERR_DCALREADYCREATED;
    if (locked_)
      return DDERR_SURFACEBUSY;
    // Dropping the runs once is enough: while dc_ is set the surface is busy, so BltFast cannot
    // read it and build new ones before ReleaseDC.
    changed(); // GDI draws into it
    dc_ = create_surface_dc(pixels_);
    if (!dc_)
      return DDERR_CANTCREATEDC;
    *dc = dc_;
    return DD_OK;
  }

  // Works even after the display was lost, so a context can always be handed back. A handle other
  // than the one GetDC gave is refused and the surface stays busy.
  HRESULT STDMETHODCALLTYPE ReleaseDC(HDC dc) override {
    if (!dc_)
      return DDERR_NODC;
    if (dc != dc_)
      return DDERR_INVALIDPARAMS;
    delete_surface_dc(dc_);
    dc_ = nullptr;
    return DD_OK;
  }

  HRESULT STDMETHODCALLTYPE GetPixelFormat(LPDDPIXELFORMAT format) override {
    if (HRESULT planned = fault_for_call("GetPixelFormat"))
      return planned;
    if (!format || format->dwSize != sizeof(DDPIXELFORMAT))
      return DDERR_INVALIDPARAMS;
    // The caller's dwSize has just been checked and is left as it is.
    describe_format(pixels_.layout, *format);
    return DD_OK;
  }

  HRESULT STDMETHODCALLTYPE GetSurfaceDesc(LPDDSURFACEDESC desc) override {
    if (HRESULT planned = fault_for_call("GetSurfaceDesc"))
      return planned;
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC))
      return DDERR_INVALIDPARAMS;
    describe(*desc);
    return DD_OK;
  }

  // The flags and the event handle are ignored. A surface with a lock or a device context answers
  // DDERR_SURFACEBUSY at once, even if the caller asked to wait.
  HRESULT STDMETHODCALLTYPE Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD, HANDLE) override {
    if (!desc || desc->dwSize != sizeof(DDSURFACEDESC))
      return DDERR_INVALIDPARAMS;
    if (in_video_memory() && display_->video_memory_lost())
      return DDERR_SURFACELOST;
    if (busy())
      return DDERR_SURFACEBUSY;
    RECT area = {0, 0, pixels_.width, pixels_.height};
    if (rect) {
      if (!inside(*rect, pixels_.width, pixels_.height))
        return DDERR_INVALIDRECT;
      area = *rect;
    }
    describe(*desc);
    desc->dwFlags |= DDSD_LPSURFACE;
    // Points at the rectangle's top left pixel, while the description still gives the whole
    // surface's size and pitch. With two bytes a pixel and a pitch of 1280, left 10 and top 2 give
    // an offset of 2580.
    desc->lpSurface = pixels_.pixels + std::ptrdiff_t(area.top) * pixels_.pitch +
                      std::ptrdiff_t(area.left) * bytes_per_pixel(pixels_.layout);
    changed(); // the caller may write
    locked_ = true;
    return DD_OK;
  }

  // The pointer argument is ignored, as at most one lock exists at a time. Loss of the display
  // does not prevent unlocking.
  HRESULT STDMETHODCALLTYPE Unlock(LPVOID) override {
    if (!locked_)
      return DDERR_NOTLOCKED;
    locked_ = false;
    return DD_OK;
  }

private:
  // Right and bottom are exclusive, so they may equal the width and height. Empty and reversed
  // rectangles are refused, which means the blocks passed on have at least one pixel.
  static bool inside(const RECT &rect, int width, int height) {
    return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
           rect.right <= width && rect.bottom <= height;
  }

  bool in_video_memory() const { return caps_ & DDSCAPS_VIDEOMEMORY; }

  // Pixels may have changed: run lists of the old ones no longer hold.
  void changed() {
    runs_.reset();
    keyed_reads_ = 0;
  }

  // Run lists pay off for a keyed source copied whole again and again while it stays the same
  // (artwork such as a logo), not for one that changes between copies (a scroll space), nor
  // for narrow copies, which go faster pixel by pixel.
  bool runs_for(const blit_area &area) {
    // Narrow copies neither count towards building runs nor use runs that already exist.
    if (area.width < 16)
      return false;
    if (!runs_) {
      keyed_reads_ += std::uint64_t(area.width) * std::uint64_t(area.height);
      // Runs are built once more than two surfaces' worth of pixels has been read. For a 100 by 50
      // source the limit is 10000: two whole copies reach it without passing it, and the third
      // makes 15000, builds the runs and already uses them.
      if (keyed_reads_ <= 2 * std::uint64_t(pixels_.width) * std::uint64_t(pixels_.height))
        return false;
      runs_ = std::make_unique<opaque_runs>(find_opaque_runs(pixels_, key_.dwColorSpaceLowValue));
    }
    return true;
  }
  bool busy() const { return locked_ || dc_; }

  // Why a blit may not touch this surface (and its source) now, or DD_OK. Surfaces of one
  // display ask the host once.
  HRESULT refuse_drawing(const surface *source = nullptr) const {
    const bool source_on_card = source && source->in_video_memory();
    if ((in_video_memory() || (source_on_card && source->display_ == display_)) &&
        display_->video_memory_lost())
      return DDERR_SURFACELOST;
    // A source made by another DirectDraw object has its own display_state, which must be asked
    // separately.
    if (source_on_card && source->display_ != display_ && source->display_->video_memory_lost())
      return DDERR_SURFACELOST;
    if (busy() || (source && source->busy()))
      return DDERR_SURFACEBUSY;
    return DD_OK;
  }

  // Clears the whole record, so anything the caller put in it is gone and dwSize must be written
  // again. Both callers have checked the size first, which guarantees room for it.
  void describe(DDSURFACEDESC &desc) const {
    std::memset(&desc, 0, sizeof desc);
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
    desc.dwWidth = DWORD(pixels_.width);
    desc.dwHeight = DWORD(pixels_.height);
    desc.lPitch = pixels_.pitch;
    if (back_) {
      desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
      desc.dwBackBufferCount = 1;
    }
    if (keyed_) {
      desc.dwFlags |= DDSD_CKSRCBLT;
      desc.ddckCKSrcBlt = key_;
    }
    desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
    describe_format(pixels_.layout, desc.ddpfPixelFormat);
    desc.ddsCaps.dwCaps = caps_;
  }

  ULONG refs_ = 1;
  std::shared_ptr<display_state> display_;
  std::vector<std::uint8_t> store_;
  pixel_buffer pixels_;
  DWORD caps_;
  bool keyed_ = false;
  DDCOLORKEY key_{};
  std::unique_ptr<opaque_runs> runs_; // where a keyed source differs from its key
  std::uint64_t keyed_reads_ = 0;     // pixels copied keyed from it since it last changed
  std::unique_ptr<surface> back_;     // the primary's back buffer
  bool implicit_ = false;             // a back buffer, owned by its primary
  bool locked_ = false;
  HDC dc_ = nullptr;
};

// The checks of a request's records, flags and caps, in the order DirectDraw makes them.
HRESULT check_request(const display_state &display, const DDSURFACEDESC &desc, DWORD caps) {
  if (desc.dwFlags & ~understood_flags)
    return DDERR_INVALIDPARAMS;
  if ((caps & ~requestable_caps) ||
      ((caps & DDSCAPS_SYSTEMMEMORY) && (caps & DDSCAPS_VIDEOMEMORY)) ||
      ((caps & DDSCAPS_LOCALVIDMEM) && (caps & DDSCAPS_NONLOCALVIDMEM)) ||
      ((caps & (DDSCAPS_LOCALVIDMEM | DDSCAPS_NONLOCALVIDMEM)) && !(caps & DDSCAPS_VIDEOMEMORY)) ||
      ((caps & DDSCAPS_PRIMARYSURFACE) && (caps & DDSCAPS_OFFSCREENPLAIN)))
    return DDERR_INVALIDCAPS;
  if (!display.mode_set)
    return DDERR_UNSUPPORTEDMODE;
  if (caps & DDSCAPS_PRIMARYSURFACE) {
    // The primary takes the display mode, and is the head of a chain with one back buffer.
    if (desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT))
      return DDERR_INVALIDPARAMS;
    // The two refusals differ: a primary in system memory is an invalid combination, while one
    // without flipping or a complex chain is merely unsupported.
    if ((caps & DDSCAPS_SYSTEMMEMORY) || (caps & DDSCAPS_FLIP) == 0 ||
        (caps & DDSCAPS_COMPLEX) == 0)
      return caps & DDSCAPS_SYSTEMMEMORY ? DDERR_INVALIDCAPS : DDERR_UNSUPPORTED;
    if (!(desc.dwFlags & DDSD_BACKBUFFERCOUNT) || desc.dwBackBufferCount == 0)
      return DDERR_INVALIDPARAMS;
    if (desc.dwBackBufferCount != 1)
      return DDERR_UNSUPPORTED;
    if (!display.exclusive)
      return DDERR_NOEXCLUSIVEMODE;
    if (display.primary_exists)
      return DDERR_PRIMARYSURFACEALREADYEXISTS;
    return DD_OK;
  }
  // Offscreen surfaces stand alone, so caps that describe a chain are refused.
  if (caps & (DDSCAPS_FLIP | DDSCAPS_COMPLEX))
    return DDERR_INVALIDCAPS;
  // Both sides must be given; a width without a height fails here, before either value is read.
  if ((desc.dwFlags & DDSD_BACKBUFFERCOUNT) ||
      (desc.dwFlags & (DDSD_WIDTH | DDSD_HEIGHT)) != DWORD(DDSD_WIDTH | DDSD_HEIGHT))
    return DDERR_INVALIDPARAMS;
  if (desc.dwWidth == 0 || desc.dwHeight == 0)
    return DDERR_INVALIDPARAMS;
  if (desc.dwWidth > largest_side)
    return DDERR_TOOBIGWIDTH;
  if (desc.dwHeight > largest_side)
    return DDERR_TOOBIGHEIGHT;
  // The product is made in std::size_t. At three bytes a pixel, a surface 8192 wide has a pitch of
  // 24576 and may have at most 2730 rows.
  if (std::size_t(pitch_for(int(desc.dwWidth), display.layout)) * desc.dwHeight > largest_store)
    return DDERR_TOOBIGSIZE;
  if ((desc.dwFlags & DDSD_PIXELFORMAT) && !format_matches(display.layout, desc.ddpfPixelFormat))
    return DDERR_INVALIDPIXELFORMAT;
  return DD_OK;
}

// The vector sets every byte to zero, so a new surface starts with all pixel values 0.
std::vector<std::uint8_t> new_store(int width, int height, pixel_layout layout) {
  return std::vector<std::uint8_t>(std::size_t(pitch_for(width, layout)) * height);
}

} // namespace

// Checks the request before allocating anything, and leaves the result null on each failure. A
// cooperative level is needed even for surfaces in system memory.
HRESULT create_surface(const std::shared_ptr<display_state> &display, LPDDSURFACEDESC desc,
                       LPDIRECTDRAWSURFACE *out) {
  if (out)
    *out = nullptr;
  if (HRESULT planned = fault_for_call("CreateSurface"))
    return planned;
  if (!desc || !out || desc->dwSize != sizeof(DDSURFACEDESC))
    return DDERR_INVALIDPARAMS;
  if (!display->cooperative)
    return DDERR_NOCOOPERATIVELEVELSET;
  // Without DDSD_CAPS the caps field is not read, and the request counts as a plain offscreen
  // surface.
  const DWORD caps = desc->dwFlags & DDSD_CAPS ? desc->ddsCaps.dwCaps : DDSCAPS_OFFSCREENPLAIN;
  if (HRESULT refused = check_request(*display, *desc, caps))
    return refused;

  try {
    // Holds the new surface until it is complete, so a failed allocation of the back buffer also
    // frees the front.
    std::unique_ptr<surface> made;
    if (caps & DDSCAPS_PRIMARYSURFACE) {
      const DWORD chain = placed_caps(caps);
      made = std::make_unique<surface>(
          display, new_store(display->width, display->height, display->layout), display->width,
          display->height, chain | DDSCAPS_FRONTBUFFER | DDSCAPS_VISIBLE);
      // The back buffer shares the chain's memory placement but gives up the primary bit, so that
      // bit marks the front alone.
      made->attach_back_buffer(std::make_unique<surface>(
          display, new_store(display->width, display->height, display->layout), display->width,
          display->height, (chain & ~DWORD(DDSCAPS_PRIMARYSURFACE)) | DDSCAPS_BACKBUFFER));
      // Set only after both stores exist; an allocation failing earlier must not block a later
      // attempt at a primary.
      display->primary_exists = true;
    } else {
      const int width = int(desc->dwWidth), height = int(desc->dwHeight);
      made = std::make_unique<surface>(display, new_store(width, height, display->layout), width,
                                       height, placed_caps(caps));
    }
    // On a primary the key goes to the front surface only, and the back buffer stays unkeyed.
    if (desc->dwFlags & DDSD_CKSRCBLT)
      made->set_source_key(desc->ddckCKSrcBlt);
    *out = made.release();
  } catch (const std::bad_alloc &) {
    return DDERR_OUTOFMEMORY;
  }
  return DD_OK;
}

} // namespace platform
