// The picture the page shows before its first gesture, instead of a black canvas.
#pragma once

#include <cstdint>
#include <vector>

namespace platform {

// The last picture of the intro's opening from its built-in artwork: the background with the
// logo at (0, 2) and the name at (30, 96) over it, their pure green transparent, as the display's
// 320×240 pixels in the bytes R, G, B, 255. Empty when a picture is missing or unreadable.
std::vector<std::uint8_t> opening_still_rgba();

} // namespace platform
