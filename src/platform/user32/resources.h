// Resources built into the executable, found by type and name as FindResource would.
#pragma once

#include <cstddef>

namespace platform {

struct resource {
  const char *type; // "BITMAP": a packed DIB (BITMAPINFOHEADER, then the pixels); "ICON": an .ico
  const char *name; // as the resource list writes it, e.g. "BACKGROUND", "IDI_MAIN_ICON"
  const unsigned char *data;
  std::size_t size;
};

// The table that LoadImageA and LoadIconA search; the executable installs its built-in table,
// tests install fixtures of their own. The table must outlive its use.
void set_resources(const resource *table, std::size_t count);
// Case-insensitive by name, as Windows compares resource names; null when absent.
const resource *find_resource(const char *type, const char *name);

// The table generated from resources/brevantic.rc (library brevantic_resources).
extern const resource embedded_resources[];
extern const std::size_t embedded_resource_count;

} // namespace platform
