// Files written whole or not at all: each is made under a hidden name beside its own and takes its
// name only once it is complete, so no half-written file ever stands under its name.
#pragma once

#include <cstddef>
#include <string>

namespace media {

// What a file's hidden name starts with while it is made.
inline constexpr const char partial_prefix[] = ".partial-";

// The hidden name a file is made under: ".partial-" and its name, in the same folder.
std::string partial_path(const std::string &path);

// Writes `bytes` under the partial name, then renames it to `path`. On failure nothing is left
// and `error` says why (the system's text for the failing call).
bool write_file_whole(const std::string &path, const void *bytes, std::size_t size,
                      std::string &error);

} // namespace media
