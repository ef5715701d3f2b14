// The capture's end on SIGINT, SIGTERM or SIGHUP. What is unfinished registers itself for as long
// as it is unfinished: the video's ffmpeg from its start to its reaping, the folders whose partial
// files may stand, the run folder. A signal ends exactly what is registered at that moment, says
// so in one line and ends the process with 128 + the signal's number, as a shell reports it.
#pragma once

#include <functional>
#include <string>

#include <sys/types.h>

namespace capture {

// From here on the ending signals reach only the thread that ends the capture on them.
void take_ending_signals();

// Runs `start`, which starts a process and returns its id (-1: none), with no ending between the
// start and the registration, so a signal never misses a process that was started.
pid_t start_registered_process(const std::function<pid_t()> &start);
// Waits for a registered process to end and reaps it: its wait status, or -1 where it cannot
// be waited for. The reaping and the end of the registration are one step, so a signal never
// stops a process id that may by then be another process's. `patience` runs between looks
// when `poll` is set: false from it kills the process.
int reap_registered_process(pid_t process, bool poll, const std::function<bool()> &patience);

// The partial files of `folder` are removed on a signal, from now on.
void register_partial_folder(const std::string &folder);
// The partial file `path` is removed on a signal, from now on.
void register_partial_file(const std::string &path);
// The run folder is removed on a signal while it is registered.
void register_run_folder(const std::string &folder);
void run_folder_removed();

// A file written between the two is whole (or gone) when a signal's removal begins, and none is
// begun after it: false when the capture is ending, and then end_file_write is not called.
bool begin_file_write();
void end_file_write();

} // namespace capture
