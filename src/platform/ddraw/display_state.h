// What a DirectDraw object and the surfaces it made share: the cooperative level, the display
// mode and whether the display is still there. Surfaces hold it, so they outlive the object.
#pragma once

#include "core/pixel_buffer.h"

#include <ddraw.h>

#include <memory>

namespace platform {

struct display_state {
  HWND window = nullptr;
  bool cooperative = false; // a cooperative level was set
  bool exclusive = false;
  bool mode_set = false;
  int width = 0;
  int height = 0;
  pixel_layout layout = pixel_layout::rgb888;
  bool display_taken = false;  // the host's display is in exclusive use by this object
  bool given_back = false;     // the display was taken, then given back
  bool lost_for_good = false;  // the host lost the display once; lost surfaces stay lost
  bool primary_exists = false; // a display has one primary surface

  // Video-memory surfaces are lost once the exclusive display went away, for good. Asked on
  // every blit: only a display in use needs the host's word.
  bool video_memory_lost() const;
  // Keeps a loss the host reports for good, before the display is given back and the host
  // forgets it.
  void remember_host_loss();
};

// DirectDraw as a new process finds it: no object holds the display exclusively. Tests start
// from here.
void reset_directdraw();

// CreateSurface on behalf of the DirectDraw object that owns `display`.
HRESULT create_surface(const std::shared_ptr<display_state> &display, LPDDSURFACEDESC desc,
                       LPDIRECTDRAWSURFACE *out);

} // namespace platform
