// GetSystemMetrics: the screen's size is the host's desktop.
#include "host/host.h"

#include <windows.h>

int WINAPI GetSystemMetrics(int nIndex) {
  switch (nIndex) {
  case SM_CXSCREEN:
    return platform::current_windows().desktop_width();
  case SM_CYSCREEN:
    return platform::current_windows().desktop_height();
  default:
    return 0; // as Windows answers an index it does not know
  }
}
