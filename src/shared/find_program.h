// Finding another program the way a shell finds it: by its name in the folders of PATH.
#pragma once

#include <string>

namespace program {

// The program's full path when `name` is an executable file in a folder of PATH (an empty
// folder is the current one); empty when not.
std::string find_program(const std::string &name);

} // namespace program
