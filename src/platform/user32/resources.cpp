// The resource table that LoadImageA and LoadIconA search.
#include "user32/resources.h"

#include <strings.h>

namespace platform {
namespace {
const resource *g_table = nullptr;
std::size_t g_count = 0;
} // namespace

void set_resources(const resource *table, std::size_t count) {
  g_table = table;
  g_count = table ? count : 0;
}

const resource *find_resource(const char *type, const char *name) {
  if (!type || !name)
    return nullptr;
  for (std::size_t i = 0; i < g_count; ++i) {
    const resource &entry = g_table[i];
    if (strcasecmp(entry.type, type) == 0 && strcasecmp(entry.name, name) == 0)
      return &entry;
  }
  return nullptr;
}

} // namespace platform
