// timeGetTime: the host's millisecond clock, a 32-bit counter that wraps after about 49.7 days.
#include "host/host.h"

#include <mmsystem.h>

DWORD WINAPI timeGetTime(void) { return platform::current_clock().milliseconds(); }
