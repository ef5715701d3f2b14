/*
 * Turns a failed DirectX result into words and ends the run with a message box. A fixed table
 * pairs each known code with an English sentence; the lookup walks it and falls back to a general
 * text. The reporting routine then works in a fixed order: fetch the text, bring back the cursor,
 * release the display, show the box, destroy the window. run_intro calls it for a failed step of
 * the set-up or the opening and returns its result at once, so nothing of the show runs
 * afterwards.
 */
#include "shell/error_box.h"

#include "display/display.h"

#include <ddraw.h>
#include <windows.h>

#include <cstdio>
#include <cstring>

namespace {
// Spelled like the window class name in the main window's code but separate from it: changing the
// caption here leaves the class and its registration alone.
const char box_caption[] = "Brevantic Intro";
// Used for a code that has no row in the table. At 25 characters it stays well under the 253 that
// the buffer sizes below are reckoned with.
const char unknown_error_message[] = "Unknown DirectX-Errorcode";
// No message is longer than 253 characters and no context longer than 46, so the box text fits
// 320 bytes with its terminating zero.
const int message_buffer_size = 300;
// The worst case fills this buffer exactly: 46 characters of context, 2 line feeds, 14 for
// "DirectX Error:", 2 line feeds, 253 of message and 2 line feeds make 319, and the terminating
// zero makes 320. A longer context, a longer table message or more fixed text in the box needs a
// larger size here, or the end of the text is cut off.
const int box_text_buffer_size = 320;
} // namespace

// The order of the rows matters only if a code is entered twice, since the first match wins.
// Several names are DirectDraw's aliases for general COM codes, DDERR_GENERIC for E_FAIL and
// DDERR_OUTOFMEMORY for E_OUTOFMEMORY among them, so those rows also catch the plain COM failures.
// The DD_OK row is needed too: run_intro passes DD_OK when the artwork fails to load, and the box
// then reads "None.". The array is const yet visible to other files because the included header
// declares it extern first.
const directx_error_message directx_error_messages[] = {
    {DD_OK, "None."},
    {DDERR_UNSUPPORTED, "The operation is not supported."},
    {DDERR_GENERIC, "There is an undefined error condition."},
    {DDERR_NOTINITIALIZED,
     "An attempt was made to call an interface method of a DirectDraw object created by "
     "CoCreateInstance before the object was initialized."},
    {DDERR_OUTOFMEMORY, "DirectDraw does not have enough memory to perform the operation."},
    {DDERR_INVALIDPARAMS, "One or more of the parameters passed to the method are incorrect."},
    {DDERR_ALREADYINITIALIZED, "The object has already been initialized."},
    {DDERR_CANNOTATTACHSURFACE, "A surface cannot be attached to another requested surface."},
    {DDERR_CANNOTDETACHSURFACE, "A surface cannot be detached from another requested surface."},
    {DDERR_CURRENTLYNOTAVAIL, "No support is currently available."},
    {DDERR_EXCEPTION, "An exception was encountered while performing the requested operation."},
    {DDERR_HEIGHTALIGN,
     "The height of the provided rectangle is not a multiple of the required alignment."},
    {DDERR_INCOMPATIBLEPRIMARY,
     "The primary surface creation request does not match the existing primary surface."},
    {DDERR_INVALIDCAPS,
     "One or more of the capability bits passed to the callback function are incorrect."},
    {DDERR_INVALIDCLIPLIST, "DirectDraw does not support the provided clip list."},
    {DDERR_INVALIDMODE, "DirectDraw does not support the requested mode."},
    {DDERR_INVALIDOBJECT, "DirectDraw received a pointer that was an invalid DirectDraw object."},
    {DDERR_INVALIDPIXELFORMAT, "The pixel format was invalid as specified."},
    {DDERR_INVALIDRECT, "The provided rectangle was invalid."},
    {DDERR_LOCKEDSURFACES, "One or more surfaces are locked, preventing the operation."},
    {DDERR_NO3D, "No 3D hardware or emulation is present."},
    {DDERR_NOALPHAHW, "No alpha acceleration hardware is present or available, causing the "
                      "failure of the requested operation."},
    {DDERR_NOCLIPLIST, "No clip list is available."},
    {DDERR_NOCOLORCONVHW, "The operation cannot be carried out because no color-conversion "
                          "hardware is present or available."},
    {DDERR_NOCOOPERATIVELEVELSET, "A create function is called without the "
                                  "IDirectDraw4::SetCooperativeLevel method being called."},
    {DDERR_NOCOLORKEY, "The surface does not currently have a color key."},
    {DDERR_NOCOLORKEYHW, "The operation cannot be carried out because there is no hardware "
                         "support for the destination color key."},
    {DDERR_NODIRECTDRAWSUPPORT,
     "DirectDraw support is not possible with the current display driver."},
    {DDERR_NOEXCLUSIVEMODE, "The operation requires the application to have exclusive mode, but "
                            "the application does not have exclusive mode."},
    {DDERR_NOFLIPHW, "Flipping visible surfaces is not supported."},
    {DDERR_NOGDI, "No GDI is present."},
    {DDERR_NOMIRRORHW, "The operation cannot be carried out because no mirroring hardware is "
                       "present or available."},
    {DDERR_NOTFOUND, "The requested item was not found."},
    {DDERR_NOOVERLAYHW, "The operation cannot be carried out because no overlay hardware is "
                        "present or available."},
    {DDERR_NORASTEROPHW, "The operation cannot be carried out because no appropriate raster "
                         "operation hardware is present or available."},
    {DDERR_NOROTATIONHW, "The operation cannot be carried out because no rotation hardware is "
                         "present or available."},
    {DDERR_NOSTRETCHHW, "The operation cannot be carried out because there is no hardware "
                        "support for stretching."},
    {DDERR_NOT4BITCOLOR, "The DirectDrawSurface object is not using a 4-bit color palette and "
                         "the requested operation requires a 4-bit color palette."},
    {DDERR_NOT4BITCOLORINDEX,
     "The DirectDrawSurface object is not using a 4-bit color index palette and the requested "
     "operation requires a 4-bit color index palette."},
    {DDERR_NOT8BITCOLOR, "The DirectDrawSurface object is not using an 8-bit color palette and "
                         "the requested operation requires an 8-bit color palette."},
    {DDERR_NOTEXTUREHW, "The operation cannot be carried out because no texture-mapping "
                        "hardware is present or available."},
    {DDERR_NOVSYNCHW, "The operation cannot be carried out because there is no hardware support "
                      "for vertical blank synchronized operations."},
    {DDERR_NOZBUFFERHW,
     "The operation to create a z-buffer in display memory or to perform a blit using a "
     "z-buffer cannot be carried out because there is no hardware support for z-buffers."},
    {DDERR_NOZOVERLAYHW, "The overlay surfaces cannot be z-layered based on the z-order because "
                         "the hardware does not support z-ordering of overlays."},
    {DDERR_OUTOFCAPS,
     "The hardware needed for the requested operation has already been allocated."},
    {DDERR_OUTOFVIDEOMEMORY,
     "DirectDraw does not have enough display memory to perform the operation."},
    {DDERR_OVERLAYCANTCLIP, "The hardware does not support clipped overlays."},
    {DDERR_OVERLAYCOLORKEYONLYONEACTIVE,
     "An attempt was made to have more than one color key active on an overlay."},
    {DDERR_PALETTEBUSY,
     "Access to this palette is refused because the palette is locked by another thread."},
    {DDERR_COLORKEYNOTSET, "No source color key is specified for this operation."},
    {DDERR_SURFACEALREADYATTACHED, "An attempt was made to attach a surface to another surface "
                                   "to which it is already attached."},
    {DDERR_SURFACEALREADYDEPENDENT, "An attempt was made to make a surface a dependency of "
                                    "another surface on which it is already dependent."},
    {DDERR_SURFACEBUSY,
     "Access to the surface is refused because the surface is locked by another thread."},
    {DDERR_CANTLOCKSURFACE, "Access to this surface is refused because an attempt was made to "
                            "lock the primary surface without DCI support."},
    {DDERR_SURFACEISOBSCURED, "Access to the surface is refused because the surface is obscured."},
    {DDERR_SURFACELOST,
     "Access to the surface is refused because the surface memory is gone. Call the "
     "IDirectDrawSurface4::Restore method on this surface to restore the memory associated "
     "with it."},
    {DDERR_SURFACENOTATTACHED, "The requested surface is not attached."},
    {DDERR_TOOBIGHEIGHT, "The height requested by DirectDraw is too large."},
    {DDERR_TOOBIGSIZE, "The size requested by DirectDraw is too large. However, the individual "
                       "height and width are valid sizes."},
    {DDERR_TOOBIGWIDTH, "The width requested by DirectDraw is too large."},
    {DDERR_UNSUPPORTEDFORMAT, "The pixel format requested is not supported by DirectDraw."},
    {DDERR_UNSUPPORTEDMASK,
     "The bitmask in the pixel format requested is not supported by DirectDraw."},
    {DDERR_VERTICALBLANKINPROGRESS, "A vertical blank is in progress."},
    {DDERR_WASSTILLDRAWING, "The previous blit operation that is transferring information to or "
                            "from this surface is incomplete."},
    {DDERR_XALIGN, "The provided rectangle was not horizontally aligned on a required boundary."},
    {DDERR_INVALIDDIRECTDRAWGUID,
     "The globally unique identifier (GUID) passed to the DirectDrawCreate function is not a "
     "valid DirectDraw driver identifier."},
    {DDERR_DIRECTDRAWALREADYCREATED,
     "A DirectDraw object representing this driver has already been created for this process."},
    {DDERR_NODIRECTDRAWHW, "Hardware-only DirectDraw object creation is not possible; the driver "
                           "does not support any hardware."},
    {DDERR_PRIMARYSURFACEALREADYEXISTS, "This process has already created a primary surface."},
    {DDERR_NOEMULATION, "Software emulation is not available."},
    {DDERR_REGIONTOOSMALL,
     "The region passed to the IDirectDrawClipper::GetClipList method is too small."},
    {DDERR_CLIPPERISUSINGHWND, "An attempt was made to set a clip list for a DirectDrawClipper "
                               "object that is already monitoring a window handle."},
    {DDERR_NOCLIPPERATTACHED, "No DirectDrawClipper object is attached to the surface object."},
    {DDERR_NOHWND, "Clipper notification requires a window handle, or no window handle has been "
                   "previously set as the cooperative level window handle."},
    {DDERR_HWNDSUBCLASSED, "DirectDraw is prevented from restoring state because the DirectDraw "
                           "cooperative level window handle has been subclassed."},
    {DDERR_HWNDALREADYSET,
     "The DirectDraw cooperative level window handle has already been set. It cannot be reset "
     "while the process has surfaces or palettes created."},
    {DDERR_NOPALETTEATTACHED, "No palette object is attached to this surface."},
    {DDERR_NOPALETTEHW, "There is no hardware support for 16-color or 256-color palettes."},
    {DDERR_BLTFASTCANTCLIP,
     "A DirectDrawClipper object is attached to a source surface that has passed into a call to "
     "the IDirectDrawSurface4::BltFast method."},
    {DDERR_NOBLTHW, "No blitter hardware is present."},
    {DDERR_NODDROPSHW, "No DirectDraw raster operation (ROP) hardware is available."},
    {DDERR_OVERLAYNOTVISIBLE,
     "The IDirectDrawSurface4::GetOverlayPosition method is called on a hidden overlay."},
    {DDERR_NOOVERLAYDEST,
     "The IDirectDrawSurface4::GetOverlayPosition method is called on an overlay that the "
     "IDirectDrawSurface4::UpdateOverlay method has not been called on to establish a "
     "destination."},
    {DDERR_INVALIDPOSITION, "The position of the overlay on the destination is no longer legal."},
    {DDERR_NOTAOVERLAYSURFACE, "An overlay component is called for a non-overlay surface."},
    {DDERR_EXCLUSIVEMODEALREADYSET,
     "An attempt was made to set the cooperative level when it was already set to exclusive."},
    {DDERR_NOTFLIPPABLE, "An attempt has been made to flip a surface that cannot be flipped."},
    {DDERR_CANTDUPLICATE,
     "Primary and 3-D surfaces, or surfaces that are implicitly created, cannot be duplicated."},
    {DDERR_NOTLOCKED, "An attempt was made to unlock a surface that was not locked."},
    {DDERR_CANTCREATEDC,
     "Windows can not create any more device contexts (DCs), or a DC was requested for a "
     "palette-indexed surface when the surface had no palette and the display mode was not "
     "palette-indexed (in this case DirectDraw cannot select a proper palette into the DC)."},
    {DDERR_NODC, "No device context (DC) has ever been created for this surface."},
    {DDERR_WRONGMODE,
     "This surface cannot be restored because it was created in a different mode."},
    {DDERR_IMPLICITLYCREATED,
     "The surface cannot be restored because it is an implicitly created surface."},
    {DDERR_NOTPALETTIZED, "The surface being used is not a palette-based surface."},
    {DDERR_UNSUPPORTEDMODE, "The display is currently in an unsupported mode."},
    {DDERR_NOMIPMAPHW, "The operation cannot be carried out because no mipmap texture mapping "
                       "hardware is present or available."},
    {DDERR_INVALIDSURFACETYPE, "The requested operation could not be performed because the "
                               "surface was of the wrong type."},
    {DDERR_NOOPTIMIZEHW, "The device does not support optimized surfaces."},
    {DDERR_NOTLOADED,
     "The surface is an optimized surface, but it has not yet been allocated any memory."},
    {DDERR_NOFOCUSWINDOW, "An attempt was made to create or set a device window without first "
                          "setting the focus window."},
    {DDERR_DCALREADYCREATED, "A device context (DC) has already been returned for this surface. "
                             "Only one DC can be retrieved for each surface."},
    {DDERR_NONONLOCALVIDMEM, "An attempt was made to allocate non-local video memory from a "
                             "device that does not support non-local video memory."},
    {DDERR_CANTPAGELOCK,
     "An attempt to page lock a surface failed. Page lock will not work on a display-memory "
     "surface or an emulated primary surface."},
    {DDERR_CANTPAGEUNLOCK,
     "An attempt to page unlock a surface failed. Page unlock will not work on a display-memory "
     "surface or an emulated primary surface."},
    {DDERR_NOTPAGELOCKED,
     "An attempt was made to page unlock a surface with no outstanding page locks."},
    {DDERR_MOREDATA, "There is more data available than the specified buffer size can hold."},
    {DDERR_VIDEONOTACTIVE, "The video port is not active."},
    {DDERR_DEVICEDOESNTOWNSURFACE,
     "Surfaces created by one DirectDraw device cannot be used directly by another DirectDraw "
     "device."},
};

// Whole size divided by the size of one row, so the count follows when rows are added or removed.
// It has to be worked out here, where the array is complete: the header declares the array without
// a bound, and sizeof cannot be applied to that.
const int directx_error_message_count =
    sizeof directx_error_messages / sizeof directx_error_messages[0];

// The result is never null and points to constant text that lives as long as the program, so a
// caller may keep it but must not change or free it. The comparison is for the exact code, not for
// success or failure: S_FALSE counts as a success in COM, yet it has no row and gets the unknown
// text.
const char *directx_error_text(HRESULT result) {
  // A plain search from the first row: DD_OK is found at row 0, DDERR_GENERIC at row 2 after three
  // comparisons. An unlisted code costs a full pass, which does not matter on a path that ends the
  // run.
  for (int row = 0; row < directx_error_message_count; ++row)
    if (directx_error_messages[row].code == result)
      return directx_error_messages[row].message;
  return unknown_error_message;
}

// Meant for the main thread, which created the window: DestroyWindow works only on the calling
// thread's own windows. `context` is read after the display has been released, so it must point to
// text that the release leaves alone, such as a string literal. The music is not stopped here, so
// it can be heard while the box is open.
int report_directx_error(HWND window, HRESULT result, const char *context) {
  char message[message_buffer_size];
  // The text goes through "%s" and is not used as the format itself, so a percent sign in a
  // message would be printed as it stands. snprintf cuts at 299 characters and still writes the
  // terminating zero.
  std::snprintf(message, sizeof message, "%s", directx_error_text(result));

  // Windows keeps a display counter for the cursor and shows it while the counter is 0 or more.
  // create_main_window lowered it once, from 0 to -1 on a machine with a mouse; this call takes it
  // back to 0, so the user has a pointer for the OK button.
  ShowCursor(TRUE);
  // This has to come before the box: MessageBoxA does not return until the user answers, and the
  // display would stay held by the program all that time.
  release_display();

  char box_text[box_text_buffer_size];
  // A context of the form given in the header already ends in a line feed. With the two added
  // here, two blank lines separate the failed step from the "DirectX Error:" heading.
  std::snprintf(box_text, sizeof box_text, "%s\n\nDirectX Error:\n\n%s\n\n", context, message);
  // The window must still exist at this point because it owns the box. Windows keeps an owned
  // window above its owner, so the box is not hidden behind the topmost popup that covers the
  // desktop. The call runs its own message loop, so window_proc can still be entered while the box
  // is open. With a single OK button the answer carries no choice and is ignored.
  MessageBoxA(window, box_text, box_caption, MB_OK);

  // WM_DESTROY runs release_display once more, which finds nothing left to release.
  DestroyWindow(window);
  // Here 0 stands for a failed run, not for success: run_intro hands it on and WinMain turns it
  // into exit status 1. The quit message posted during WM_DESTROY is not waited for, as the
  // program returns directly from here.
  return 0;
}
