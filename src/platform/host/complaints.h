// One line on stderr for a trouble the user should hear of, in the program's own name:
// "brevantic-intro: what". Each program names itself once, at its start; the page and the tests
// keep the desktop program's name.
#pragma once

#include <string>

namespace platform {

void set_program_name(const char *name);
const char *program_name();
// "<program>: <what>\n": a line for a list of complaints printed later.
std::string complaint(const std::string &what);
// Writes complaint(what) to stderr.
void complain(const std::string &what);

} // namespace platform
