// The executable's module: the instance WinMain receives and the owner of the built-in resources.
#pragma once

#include <windows.h>

namespace platform {

HMODULE executable_module();

} // namespace platform
