// OutputDebugStringA: the text goes to the host (stderr on every host), as UTF-8.
#include "kernel32/code_page.h"

#include "host/host.h"

#include <windows.h>

void WINAPI OutputDebugStringA(LPCSTR lpOutputString) {
  if (!lpOutputString)
    return;
  platform::current_debug_output().debug_output(platform::ansi_to_utf8(lpOutputString).c_str());
}
