// Folders and files for tests: a fresh temporary folder for each use, removed with everything in
// it, and whole files read and written as bytes.
#pragma once

#include <string>

namespace test_support {

// A fresh, empty folder under the system's temporary folder; empty when none could be made.
std::string make_temporary_directory();
// Removes a folder with everything in it, read-only parts included.
void remove_tree(const std::string &path);
// A whole file's bytes; empty when it cannot be read.
std::string read_file(const std::string &path);
void write_file(const std::string &path, const std::string &bytes);

} // namespace test_support
