// One capture, from its start to its end: the outputs opened, the intro run in a folder of its
// own on the virtual host and recorded, the outputs finished, the run log moved beside them.
#pragma once

#include "capture/capture_options.h"

namespace capture {

// Runs the capture: the program's exit status, with what went wrong said.
int run_capture(const capture_options &options);

} // namespace capture
