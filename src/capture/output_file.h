// Files the capture writes: each is made under a hidden name beside its own and takes its name
// only once it is complete, so no half-written file ever stands under a name of the capture.
#pragma once

#include <cstddef>
#include <string>

namespace capture {

// The hidden name a file is made under: ".partial-" and its name, in the same folder.
std::string partial_path(const std::string &path);

// Writes `bytes` under the partial name, then renames it to `path`. On failure nothing is left
// and `error` says why (the system's text for the failing call).
bool write_file_whole(const std::string &path, const void *bytes, std::size_t size,
                      std::string &error);

// Waits for the files being written to be whole (or gone), and from then on makes none: a capture
// ended by a signal then finds every partial file there is.
void stop_making_files();

} // namespace capture
