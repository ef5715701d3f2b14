// Windows multimedia: the millisecond clock.
#pragma once

#include <windows.h>

// Milliseconds since the system started, a 32-bit counter that wraps after about 49.7 days.
DWORD WINAPI timeGetTime(void);
