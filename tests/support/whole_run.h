// Runs the whole intro in a child process on the test host and reads back what the host's
// observers saw. The intro's globals have their values at load, so every run gets a fresh process.
#pragma once

#include "host/test/test_host.h"
#include "user32/resources.h"

#include <string>
#include <utility>
#include <vector>

struct whole_run_options {
  bool embedded_resources = true;                         // the built-in artwork table
  std::vector<platform::resource> resources;              // used instead when not embedded
  std::vector<std::string> drop_resources;                // names left out of the table
  std::vector<std::pair<std::string, std::string>> files; // (name, bytes) put in the folder
  std::vector<std::string> directories;                   // folders made in it first
  bool read_only_directory = false;                       // the folder is made read-only
  int timeout_seconds = 120;                              // the child is killed after this
  // The show runs until Escape, a click, a failed flip or a close: by default an Escape pumped
  // at the show's first step ends it. N ends it at step N instead; 0 scripts no Escape, for a
  // run that the test's own input or faults end.
  int end_show_at_step = 1;
};

struct whole_run_result {
  int exit_code = -1; // the child's exit status (WinMain's result)
  std::string signal; // non-empty when the child died of a signal
  platform::test_host_observations observed;
  std::string stderr_text;
  std::string directory; // the working folder the intro ran in
  bool log_written = false;
  std::string log_bytes; // kavrin.log as the intro left it
};

whole_run_result run_whole_intro(const platform::test_host_settings &settings,
                                 const whole_run_options &options = {});

// A fresh, empty temporary folder; removed with everything in it by remove_tree.
std::string make_temporary_directory();
void remove_tree(const std::string &path);
std::string read_file(const std::string &path);
