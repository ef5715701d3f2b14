// Runs the whole intro in a child process on the test host and reads back what the host's
// observers saw. The intro's globals have their values at load, so every run gets a fresh process.
#pragma once

#include "support/files.h"

#include "support/test_host.h"
#include "user32/resources.h"

#include <functional>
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
  test_support::test_host_observations observed;
  std::string stderr_text;
  std::string directory; // the working folder the intro ran in
  bool log_written = false;
  std::string log_bytes; // kavrin.log as the intro left it
};

whole_run_result run_whole_intro(const test_support::test_host_settings &settings,
                                 const whole_run_options &options = {});

// A call of the platform that can fail, as a sweep met it.
struct swept_call {
  std::string call;           // as the fault plan names it
  int nth = 0;                // its number among the calls of that name
  int flips_before = 0;       // flips presented before it
  int peeks_before = 0;       // PeekMessageA calls before it: 0 until the show's first step ends
  bool failed = false;        // whether a copy of the run went on with this call failing
  bool leaks_checked = false; // whether that copy, in a sanitizer build, checked for leaks
  whole_run_result run;       // that copy's run (its folder is already removed)
};

struct fault_sweep_options {
  HRESULT result = E_FAIL;                      // what a failing call returns: DDERR_GENERIC
  std::function<bool(const swept_call &)> fail; // which calls a copy fails; none when empty
  // In a sanitizer build, which copies check for leaks at their end: every copy when empty. The
  // check stops the copy for a scan of its whole heap, as long as the copy's run itself.
  std::function<bool(const swept_call &)> check_leaks;
  int copies_at_once = 2;
  int copy_timeout_seconds = 60;
};

struct fault_sweep_result {
  whole_run_result whole;        // the run in which every call succeeded
  std::vector<swept_call> calls; // every call that can fail, in the order the run made them
};

// One run of the intro that meets every call of the platform that can fail, and for each call
// that `fail` picks a copy of the process (a fork at that call) that goes on with the call
// failing, in a folder of its own, to its own end. Nothing is listed beforehand: a call added to
// the platform's fault plan later is met and swept too. In a sanitizer build each copy also
// checks that nothing leaked. `options.timeout_seconds` bounds the whole sweep.
fault_sweep_result sweep_whole_intro(const test_support::test_host_settings &settings,
                                     const whole_run_options &options,
                                     const fault_sweep_options &sweep);

// The folder and file helpers, by the names whole-run tests have always used.
using test_support::make_temporary_directory;
using test_support::read_file;
using test_support::remove_tree;
