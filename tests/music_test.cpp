// The music start and stop: with and without a sound device, with the module, without it and
// with files that are not one; alone on the test host and in whole runs of the intro.
#include "music/music.h"
#include "shell/flags.h"
#include "support/files.h"
#include "support/fixture_artwork.h"
#include "support/in_child.h"
#include "support/whole_run.h"
#include "support/xm_fixtures.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

std::string kavrin_module() {
  std::ifstream in(std::string(BREVANTIC_SOURCE_DIR) + "/kavrin.dat", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int open_descriptors() {
  int count = 0;
  if (DIR *fds = ::opendir("/proc/self/fd")) {
    while (::readdir(fds))
      ++count;
    ::closedir(fds);
  }
  return count;
}

bool sound_in(const std::vector<std::int16_t> &sound, std::size_t from) {
  for (std::size_t i = from; i < sound.size(); ++i)
    if (sound[i] > 64 || sound[i] < -64)
      return true;
  return false;
}

enum music_file { the_module, no_file, protracker_file, a_directory, empty_file };

struct start_case {
  const char *name;
  bool sound_device;
  music_file file;
  int sound_on;     // g_sound_on after the start
  bool output_open; // after the start
};

class MusicStart : public ::testing::TestWithParam<start_case> {};

TEST_P(MusicStart, SetsTheSoundFlagAndPlaysOrStaysSilent) {
  const start_case &c = GetParam();
  std::string directory = test_support::make_temporary_directory();
  std::string path = directory + "/kavrin.dat";
  switch (c.file) {
  case the_module:
    test_support::write_file(path, kavrin_module());
    break;
  case protracker_file:
    test_support::write_file(path, as_string(protracker_module()));
    break;
  case a_directory:
    std::filesystem::create_directory(path);
    break;
  case empty_file:
    test_support::write_file(path, "");
    break;
  case no_file:
    break;
  }
  test_support::test_host_settings settings;
  settings.sound_device = c.sound_device;
  settings.record_sound = true;
  child_result child = run_in_child(settings, {}, [&](test_support::test_host &host) {
    std::ostringstream report;
    if (::chdir(directory.c_str()) != 0)
      return std::string("no folder");
    int descriptors = open_descriptors();
    start_music();
    if (g_sound_on != c.sound_on)
      report << "g_sound_on is " << g_sound_on << "; ";
    if (host.observations().audio_open != c.output_open)
      report << "the output is " << (c.output_open ? "closed" : "open") << "; ";
    if (open_descriptors() != descriptors)
      report << "a file stayed open; ";
    for (int i = 0; i < 90; ++i)
      host.wait_vertical_blank();
    bool sounded = sound_in(host.observations().sound, 0);
    if (sounded != (c.sound_on == 1))
      report << (sounded ? "sound without music; " : "no sound; ");
    stop_music();
    if (g_sound_on != c.sound_on)
      report << "the stop changed g_sound_on; ";
    // The stop closes the output only when the music played; an output whose song failed to
    // load stays open until the process ends.
    bool open_after_stop = c.output_open && c.sound_on == 0;
    if (host.observations().audio_open != open_after_stop)
      report << "after the stop the output is " << (open_after_stop ? "closed" : "open") << "; ";
    std::size_t mixed = host.observations().sound.size();
    for (int i = 0; i < 10; ++i)
      host.wait_vertical_blank();
    if (sound_in(host.observations().sound, mixed))
      report << "sound after the stop; ";
    return report.str();
  });
  EXPECT_EQ(child.signal, "");
  EXPECT_EQ(child.exit_code, 0);
  EXPECT_EQ(child.report, "");
  test_support::remove_tree(directory);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MusicStart,
    ::testing::Values(start_case{"ModuleAndDevice", true, the_module, 1, true},
                      start_case{"NoModule", true, no_file, 0, true},
                      start_case{"ProTrackerModule", true, protracker_file, 0, true},
                      start_case{"DirectoryOfThatName", true, a_directory, 0, true},
                      start_case{"EmptyFile", true, empty_file, 0, true},
                      start_case{"NoSoundDevice", false, the_module, 0, false},
                      start_case{"NoSoundDeviceNorModule", false, no_file, 0, false}),
    [](const ::testing::TestParamInfo<start_case> &info) { return std::string(info.param.name); });

struct run_case {
  const char *name;
  bool sound_device;
  bool module_present;
  const char *sound_line;
};

class MusicInAWholeRun : public ::testing::TestWithParam<run_case> {};

TEST_P(MusicInAWholeRun, TheLogSaysWhetherSoundWasOn) {
  const run_case &c = GetParam();
  test_support::test_host_settings settings;
  settings.sound_device = c.sound_device;
  settings.record_sound = true;
  whole_run_options options;
  options.embedded_resources = false;
  options.resources = fixture_artwork();
  if (c.module_present)
    options.files.push_back({"kavrin.dat", kavrin_module()});
  whole_run_result run = run_whole_intro(settings, options);
  EXPECT_EQ(run.signal, "");
  EXPECT_EQ(run.exit_code, 0) << run.stderr_text;
  ASSERT_TRUE(run.log_written);
  EXPECT_NE(run.log_bytes.find(c.sound_line), std::string::npos) << run.log_bytes;
  if (c.sound_device && c.module_present) {
    EXPECT_FALSE(run.observed.audio_open) << "the orderly end closes the output";
  }
  // What the output mixed during the run (one buffer per flip, more than a second of them for
  // the calibration alone) was the music, or silence when there was none.
  if (c.sound_device) {
    EXPECT_GT(run.observed.mixed_frames, 44100);
    EXPECT_EQ(sound_in(run.observed.sound, 0), c.module_present);
  } else {
    EXPECT_FALSE(run.observed.audio_open);
  }
  remove_tree(run.directory);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MusicInAWholeRun,
    ::testing::Values(run_case{"WithMusic", true, true, " - Soundmode : Sound is on.\r\n"},
                      run_case{"WithoutTheModule", true, false, " - Soundmode : Sound is off.\r\n"},
                      run_case{"WithoutASoundDevice", false, true,
                               " - Soundmode : Sound is off.\r\n"}),
    [](const ::testing::TestParamInfo<run_case> &info) { return std::string(info.param.name); });

} // namespace
