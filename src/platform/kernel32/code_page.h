// The Windows ANSI code page (Windows-1252), in which the "A" calls take and give text.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Windows-1252 text as UTF-8. The five bytes the code page leaves unassigned (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) become the C1 controls of the same value, as Windows converts them.
std::string ansi_to_utf8(std::string_view ansi);

} // namespace platform
