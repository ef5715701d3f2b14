// GetModuleHandleA: the executable is the one module the intro asks for.
#include "kernel32/module.h"

#include <windows.h>

#include <cstring>
#include <string>
#include <strings.h>
#include <unistd.h>

namespace platform {

// Where Windows loads an executable's image; stable for the whole run.
HMODULE executable_module() { return reinterpret_cast<HMODULE>(0x00400000); }

namespace {

// The executable's file name without folders, as /proc reports it.
std::string executable_file_name() {
  char path[4096];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0)
    return {};
  path[length] = '\0';
  const char *slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The executable would be "<name>.exe" on Windows, which compares module names without case and
// takes a name without extension to mean a ".dll".
bool names_executable(const char *name) {
  if (std::strpbrk(name, "/\\:"))
    return false;
  std::string own = executable_file_name();
  if (own.empty())
    return false;
  std::string own_exe = own.ends_with(".exe") ? own : own + ".exe";
  return strcasecmp(name, own_exe.c_str()) == 0;
}

} // namespace
} // namespace platform

HMODULE WINAPI GetModuleHandleA(LPCSTR lpModuleName) {
  if (!lpModuleName || platform::names_executable(lpModuleName))
    return platform::executable_module();
  return nullptr;
}
