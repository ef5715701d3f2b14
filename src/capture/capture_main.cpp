// brevantic-capture: the unchanged intro on the virtual host, every flip written as a picture and
// the music mixed in step with the virtual clock, so that a run can be shared and looked at
// frame by frame. One run per process, as the intro's globals have their values at load.
#include "capture/capture_options.h"
#include "capture/interruption.h"
#include "capture/session.h"
#include "host/complaints.h"
#include "shared/program.h"

#include <string>
#include <vector>

int main(int argc, char **argv) {
  platform::set_program_name("brevantic-capture");
  capture::capture_options options;
  const platform::command_line_reading reading =
      capture::read_capture_options(std::vector<std::string>(argv, argv + argc), options);
  if (std::optional<int> status =
          program::answer_without_running(reading, capture::capture_usage()))
    return *status;
  capture::take_ending_signals();
  return capture::run_capture(options);
}
