// A ddraw.dll for tests only: placed beside the Windows build of the intro (and chosen over the
// system's with WINEDLLOVERRIDES=ddraw=n,b), it hands every call to the system's own DirectDraw
// and saves what the primary surface shows after each successful Flip. The frames are appended
// to "flips.raw" in the current folder, each a header of four 32-bit values (width, height,
// bits per pixel, green mask) and then the rows, top first, without padding.
// BREVANTIC_FLIP_LIMIT caps the number of frames saved (default 2000).
#include <windows.h>

#include <ddraw.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Places in the interfaces' method tables: after IUnknown's three.
const int create_surface_slot = 6; // IDirectDraw2: Compact, CreateClipper, CreatePalette, ...
const int flip_slot = 11;          // IDirectDrawSurface: AddAttachedSurface, ... BltFast, ...

typedef HRESULT(WINAPI *direct_draw_create)(GUID *, IDirectDraw **, IUnknown *);
typedef HRESULT(WINAPI *create_surface_method)(IDirectDraw2 *, DDSURFACEDESC *,
                                               IDirectDrawSurface **, IUnknown *);
typedef HRESULT(WINAPI *flip_method)(IDirectDrawSurface *, IDirectDrawSurface *, DWORD);

direct_draw_create g_system_create = nullptr;
create_surface_method g_system_create_surface = nullptr;
flip_method g_system_flip = nullptr;
std::FILE *g_record = nullptr;
long g_frames_left = 2000;

// Puts `method` into a method table (shared by every object of that interface) and returns
// what was there.
void *replace_method(void *object, int slot, void *method) {
  void **table = *static_cast<void ***>(object);
  if (table[slot] == method)
    return nullptr; // already ours
  DWORD protection = 0;
  if (!VirtualProtect(&table[slot], sizeof(void *), PAGE_READWRITE, &protection))
    return nullptr;
  void *previous = table[slot];
  table[slot] = method;
  VirtualProtect(&table[slot], sizeof(void *), protection, &protection);
  return previous;
}

void save_front(IDirectDrawSurface *primary) {
  if (!g_record || g_frames_left <= 0)
    return;
  DDSURFACEDESC desc;
  std::memset(&desc, 0, sizeof desc);
  desc.dwSize = sizeof desc;
  if (primary->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr) != DD_OK)
    return;
  DWORD header[4] = {desc.dwWidth, desc.dwHeight, desc.ddpfPixelFormat.dwRGBBitCount,
                     desc.ddpfPixelFormat.dwGBitMask};
  std::fwrite(header, sizeof header, 1, g_record);
  std::size_t row_bytes = desc.dwWidth * (desc.ddpfPixelFormat.dwRGBBitCount / 8);
  const char *row = static_cast<const char *>(desc.lpSurface);
  for (DWORD y = 0; y < desc.dwHeight; ++y, row += desc.lPitch)
    std::fwrite(row, 1, row_bytes, g_record);
  std::fflush(g_record);
  primary->Unlock(desc.lpSurface);
  --g_frames_left;
}

HRESULT WINAPI recording_flip(IDirectDrawSurface *self, IDirectDrawSurface *target, DWORD flags) {
  HRESULT result = g_system_flip(self, target, flags);
  if (result == DD_OK)
    save_front(self);
  return result;
}

HRESULT WINAPI recording_create_surface(IDirectDraw2 *self, DDSURFACEDESC *desc,
                                        IDirectDrawSurface **surface, IUnknown *outer) {
  HRESULT result = g_system_create_surface(self, desc, surface, outer);
  if (result == DD_OK && desc && (desc->dwFlags & DDSD_CAPS) &&
      (desc->ddsCaps.dwCaps & DDSCAPS_PRIMARYSURFACE)) {
    if (void *previous = replace_method(*surface, flip_slot, (void *)recording_flip))
      g_system_flip = (flip_method)previous;
  }
  return result;
}

bool load_system_ddraw() {
  if (g_system_create)
    return true;
  char path[MAX_PATH];
  UINT length = GetSystemDirectoryA(path, MAX_PATH);
  if (length == 0 || length + sizeof "\\ddraw.dll" > MAX_PATH)
    return false;
  std::strcat(path, "\\ddraw.dll");
  HMODULE system = LoadLibraryA(path);
  if (!system)
    return false;
  g_system_create = (direct_draw_create)(void *)GetProcAddress(system, "DirectDrawCreate");
  if (const char *limit = std::getenv("BREVANTIC_FLIP_LIMIT"))
    g_frames_left = std::atol(limit);
  g_record = std::fopen("flips.raw", "wb");
  return g_system_create != nullptr;
}

} // namespace

extern "C" __declspec(dllexport) HRESULT WINAPI
    DirectDrawCreate(GUID *driver, IDirectDraw **ddraw, IUnknown *outer) {
  if (!load_system_ddraw())
    return DDERR_GENERIC;
  HRESULT result = g_system_create(driver, ddraw, outer);
  if (result != DD_OK)
    return result;
  // Every surface the intro makes comes from IDirectDraw2::CreateSurface.
  IDirectDraw2 *ddraw2 = nullptr;
  if ((*ddraw)->QueryInterface(IID_IDirectDraw2, (void **)&ddraw2) == DD_OK) {
    if (void *previous =
            replace_method(ddraw2, create_surface_slot, (void *)recording_create_surface))
      g_system_create_surface = (create_surface_method)previous;
    ddraw2->Release();
  }
  return DD_OK;
}
