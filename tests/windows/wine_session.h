// A Wine of our own for running the native Windows build: a fresh prefix and home in a folder
// that is removed afterwards, Debian's 64-bit loader, an X server of the caller's, and an ALSA
// null device whose sound is written to a WAV file, so that waveOut has a device to play to.
#pragma once

#include "support/xvfb_server.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

class wine_session {
public:
  explicit wine_session(const xvfb_server &server);
  ~wine_session();
  wine_session(const wine_session &) = delete;
  wine_session &operator=(const wine_session &) = delete;

  // Makes the prefix (wineboot); false with error() set when Wine does not start.
  bool boot();
  const std::string &error() const { return error_; }

  // A folder inside the session to run programs in.
  const std::string &run_folder() const { return run_folder_; }
  // Where the ALSA device writes what is played.
  const std::string &sound_capture() const { return sound_capture_; }

  // Runs a console program (a path on this machine) with `arguments` in run_folder() and waits
  // up to `seconds` for it: its exit status, or -1 when it did not end; what it printed goes to
  // `output`.
  int run(const std::string &program, double seconds, std::string &output,
          const std::vector<std::string> &arguments = {});

  // Starts a program (a path on this machine) with `arguments` in a virtual desktop of
  // width×height, with run_folder() as its current folder; extra "NAME=value" settings for Wine,
  // such as WINEDLLOVERRIDES or WINEDEBUG. The program runs until it ends or stop() is called.
  bool start_in_desktop(const std::string &program, int width, int height,
                        const std::vector<std::string> &settings = {},
                        const std::vector<std::string> &arguments = {});
  // Starts one of Wine's own programs, by its name (notepad), in that virtual desktop beside the
  // one started there, until stop().
  bool start_beside(const std::string &wine_program, int width, int height);
  // The same on the X screen itself, each window of the program an X window of its own.
  bool start(const std::string &program, const std::vector<std::string> &arguments,
             const std::vector<std::string> &settings = {});
  // What Wine and the started programs have printed so far.
  std::string wine_output() const;
  // Waits up to `seconds` for the started program's Wine to end; true when it did.
  bool wait_for_end(double seconds);
  // Ends every Wine process of the session.
  void stop();

private:
  int spawn(const std::vector<std::string> &command, const std::vector<std::string> &settings,
            const std::string &log);
  std::string wine_log() const { return folder_ + "/wine.log"; }

  const xvfb_server &server_;
  std::string folder_;
  std::string run_folder_;
  std::string sound_capture_;
  std::string error_;
  int program_pid_ = -1;
};

// A path on this machine as Wine's Z: drive shows it.
std::string windows_path(const std::string &path);

// The interleaved 16-bit samples of a WAV file's data chunk (all of the file after it, so that
// a capture whose header was never finished reads too); empty when it is not such a file.
std::vector<std::int16_t> read_wav_samples(const std::string &path);

// One frame of the recording ddraw.dll (flip_recorder.cpp): what the primary showed after a Flip.
struct wine_frame {
  std::uint32_t width = 0, height = 0, bits_per_pixel = 0, green_mask = 0;
  std::vector<std::uint16_t> pixels; // 16-bit frames only; rows top first
};

// The frames in a recording, in the order of the flips; a frame cut short ends the list.
std::vector<wine_frame> read_flip_recording(const std::string &path);

} // namespace test_support
