// The XM player on the test host: loading through the file callbacks, refusals, mixing into the
// host's sound sink, looping at the restart position, freeing, and damaged files.
#include "support/files.h"
#include "support/test_host.h"
#include "support/xm_fixtures.h"
#include "xm_module.h"
#include "xm_player.h"
#include "xm_stats.h"

#include <gtest/gtest.h>
#include <libopenmpt/libopenmpt.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <sys/stat.h>

namespace {

// File callbacks over stdio that keep count of what the player does with them.
struct tracked_files {
  std::map<xm_file_handle, std::FILE *> open;
  xm_file_handle next = 1;
  int opens = 0;
  int closes = 0;
  std::set<int> seek_origins;
};
tracked_files g_files;

xm_file_handle tracked_open(const char *name) {
  std::FILE *file = std::fopen(name, "rb");
  if (!file)
    return 0;
  ++g_files.opens;
  g_files.open[g_files.next] = file;
  return g_files.next++;
}

int tracked_close(xm_file_handle handle) {
  auto it = g_files.open.find(handle);
  if (it == g_files.open.end())
    return -1;
  ++g_files.closes;
  std::fclose(it->second);
  g_files.open.erase(it);
  return 0;
}

int tracked_read(void *buffer, int count, xm_file_handle handle) {
  auto it = g_files.open.find(handle);
  if (it == g_files.open.end() || count <= 0)
    return 0;
  return int(std::fread(buffer, 1, std::size_t(count), it->second));
}

int tracked_seek(xm_file_handle handle, int offset, signed char origin) {
  auto it = g_files.open.find(handle);
  if (it == g_files.open.end())
    return -1;
  g_files.seek_origins.insert(origin);
  int whence = origin == 0 ? SEEK_SET : origin == 1 ? SEEK_CUR : origin == 2 ? SEEK_END : -1;
  if (whence < 0)
    return -1;
  return std::fseek(it->second, offset, whence);
}

int tracked_tell(xm_file_handle handle) {
  auto it = g_files.open.find(handle);
  if (it == g_files.open.end())
    return -1;
  return int(std::ftell(it->second));
}

// A file that exists only in memory, to show the player reads through the callbacks alone.
std::vector<std::uint8_t> g_memory_file;
long g_memory_position = -1;

xm_file_handle memory_open(const char *name) {
  if (std::string(name) != "in memory" || g_memory_position >= 0)
    return 0;
  g_memory_position = 0;
  return 77;
}
int memory_close(xm_file_handle handle) {
  if (handle != 77 || g_memory_position < 0)
    return -1;
  g_memory_position = -1;
  return 0;
}
int memory_read(void *buffer, int count, xm_file_handle handle) {
  if (handle != 77 || count <= 0)
    return 0;
  long left = long(g_memory_file.size()) - g_memory_position;
  int n = int(std::min<long>(count, std::max(left, 0L)));
  std::copy_n(g_memory_file.begin() + g_memory_position, n, static_cast<std::uint8_t *>(buffer));
  g_memory_position += n;
  return n;
}
int memory_seek(xm_file_handle handle, int offset, signed char origin) {
  if (handle != 77)
    return -1;
  long base = origin == 0 ? 0 : origin == 1 ? g_memory_position : long(g_memory_file.size());
  if (base + offset < 0)
    return -1;
  g_memory_position = base + offset;
  return 0;
}
int memory_tell(xm_file_handle handle) { return handle == 77 ? int(g_memory_position) : -1; }

bool near_silent(std::int16_t value) { return value > -64 && value < 64; }

// The longest run of stereo frames in [first, end) where both channels are near silence.
int longest_quiet_run(const std::vector<std::int16_t> &sound, std::size_t first, std::size_t end) {
  int longest = 0, run = 0;
  for (std::size_t frame = first; frame < end && 2 * frame + 1 < sound.size(); ++frame) {
    if (near_silent(sound[2 * frame]) && near_silent(sound[2 * frame + 1]))
      longest = std::max(longest, ++run);
    else
      run = 0;
  }
  return longest;
}

bool has_sound(const std::vector<std::int16_t> &sound, std::size_t first, std::size_t end) {
  for (std::size_t i = 2 * first; i < 2 * end && i < sound.size(); ++i)
    if (!near_silent(sound[i]))
      return true;
  return false;
}

class XmPlayerTest : public ::testing::Test {
protected:
  void SetUp() override {
    g_files = tracked_files();
    directory_ = test_support::make_temporary_directory();
    ASSERT_FALSE(directory_.empty());
    xm_set_file_callbacks(tracked_open, tracked_close, tracked_read, tracked_seek, tracked_tell);
    use_host({});
  }

  void TearDown() override {
    xm_close_output();
    xm_set_mix_clock(nullptr);
    platform::set_current_host(nullptr);
    test_support::remove_tree(directory_);
  }

  void use_host(test_support::test_host_settings settings) {
    xm_close_output();
    settings.sound_device = settings.sound_device || !no_device_;
    settings.record_sound = true;
    host_ = std::make_unique<test_support::test_host>(settings);
    platform::set_current_host(host_.get());
  }

  std::string file(const std::string &name, const std::string &bytes) {
    std::string path = directory_ + "/" + name;
    test_support::write_file(path, bytes);
    return path;
  }

  void mix_vblanks(int count) {
    for (int i = 0; i < count; ++i)
      host_->wait_vertical_blank();
  }

  const std::vector<std::int16_t> &sound() const { return host_->observations().sound; }

  std::string directory_;
  std::unique_ptr<test_support::test_host> host_;
  bool no_device_ = false;
};

const int frames_per_vblank = 735;
const int frames_per_second = 44100;

TEST_F(XmPlayerTest, LoadsThroughTheCallbacksAndClosesTheFileBeforeReturning) {
  ASSERT_TRUE(xm_init_output(44100, 0));
  xm_song song = xm_load_song(file("song.xm", as_string(tone_song())).c_str(), nullptr);
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(g_files.opens, 1);
  EXPECT_EQ(g_files.closes, 1);
  EXPECT_TRUE(g_files.open.empty());
  // The file is read once from its start to its end: no seek is asked for.
  EXPECT_TRUE(g_files.seek_origins.empty());
  EXPECT_TRUE(xm_free_song(song));
}

TEST_F(XmPlayerTest, ReadsNothingButWhatTheCallbacksGive) {
  g_memory_file = tone_song();
  xm_set_file_callbacks(memory_open, memory_close, memory_read, memory_seek, memory_tell);
  xm_song song = xm_load_song("in memory", nullptr);
  ASSERT_NE(song, nullptr);
  EXPECT_EQ(g_memory_position, -1) << "the file is closed again";
  xm_free_song(song);
  EXPECT_EQ(xm_load_song("not in memory", nullptr), nullptr);
}

TEST_F(XmPlayerTest, MixesSixteenBitStereoAtTheHostsRate) {
  ASSERT_TRUE(xm_init_output(44100, 0));
  xm_song song = xm_load_song(file("song.xm", as_string(tone_song())).c_str(), nullptr);
  ASSERT_NE(song, nullptr);
  ASSERT_TRUE(xm_play(song));
  mix_vblanks(120); // two seconds
  ASSERT_EQ(sound().size(), std::size_t(120 * frames_per_vblank * 2));
  // Order 0 is silent; order 1 sounds in both channels of the stereo pair.
  EXPECT_FALSE(has_sound(sound(), 0, tone_song_order_frames - 1000));
  std::vector<std::int16_t> left, right;
  for (std::size_t i = 2 * std::size_t(tone_song_order_frames + 1000); i + 1 < sound().size();
       i += 2) {
    left.push_back(sound()[i]);
    right.push_back(sound()[i + 1]);
  }
  auto peak = [](const std::vector<std::int16_t> &channel) {
    int largest = 0;
    for (std::int16_t v : channel)
      largest = std::max(largest, std::abs(int(v)));
    return largest;
  };
  // A-4 is 440 Hz: two zero crossings a cycle, if the player mixes at the host's rate.
  int crossings = 0;
  for (std::size_t i = 1; i < std::size_t(frames_per_second) && i < left.size(); ++i)
    crossings += (left[i - 1] < 0) != (left[i] < 0);
  EXPECT_NEAR(crossings, 880, 10);
  EXPECT_GT(peak(left), 2000);
  EXPECT_GT(peak(right), 2000);
  EXPECT_LT(peak(left), 32767);
  xm_output_stats stats = xm_get_output_stats();
  EXPECT_EQ(stats.mixes, 120);
  EXPECT_EQ(stats.frames, 120 * frames_per_vblank);
  EXPECT_EQ(stats.short_mixes, 0);
  EXPECT_FALSE(stats.mixed_on_own_thread); // the test host mixes on the caller's thread
  xm_free_song(song);
}

std::int64_t g_mix_time_microseconds = 0;
std::int64_t mix_time() { return g_mix_time_microseconds; }

TEST_F(XmPlayerTest, CountsAMixAsLateWhenTheOutputWouldHaveRunDry) {
  // Each buffer holds 735 frames, 16666 µs of sound; the output has run dry when the next call
  // comes more than twice that after the one before.
  struct gap_case {
    std::int64_t gap_microseconds;
    bool late;
  };
  const gap_case cases[] = {{16667, false}, {33332, false}, {33333, true}, {60000, true}};
  xm_set_mix_clock(mix_time);
  ASSERT_TRUE(xm_init_output(44100, 0));
  xm_song song = xm_load_song(file("song.xm", as_string(tone_song())).c_str(), nullptr);
  xm_play(song);
  mix_vblanks(1);
  std::int64_t late = 0;
  for (const gap_case &c : cases) {
    g_mix_time_microseconds += c.gap_microseconds;
    mix_vblanks(1);
    late += c.late;
    EXPECT_EQ(xm_get_output_stats().late_mixes, late) << c.gap_microseconds << " µs";
  }
  xm_output_stats stats = xm_get_output_stats();
  EXPECT_EQ(stats.longest_gap_microseconds, 60000);
  EXPECT_EQ(stats.short_mixes, 0);
  xm_free_song(song);
  xm_set_mix_clock(nullptr);
}

TEST_F(XmPlayerTest, MeasuresLatenessOnTheSteadyClock) {
  ASSERT_TRUE(xm_init_output(44100, 0));
  xm_song song = xm_load_song(file("song.xm", as_string(tone_song())).c_str(), nullptr);
  xm_play(song);
  mix_vblanks(1);
  // A busy machine can only make the real gap longer than these 60 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  mix_vblanks(1);
  xm_output_stats stats = xm_get_output_stats();
  EXPECT_EQ(stats.late_mixes, 1);
  EXPECT_GE(stats.longest_gap_microseconds, 60000);
  xm_free_song(song);
}

struct loop_case {
  int restart_position;
  bool gap_after_the_loop;
};

class XmPlayerLoopTest : public XmPlayerTest, public ::testing::WithParamInterface<loop_case> {};

TEST_P(XmPlayerLoopTest, GoesOnAtTheRestartPositionAfterTheLastOrder) {
  ASSERT_TRUE(xm_init_output(44100, 0));
  xm_song song = xm_load_song(
      file("song.xm", as_string(tone_song(GetParam().restart_position))).c_str(), nullptr);
  ASSERT_NE(song, nullptr);
  xm_play(song);
  mix_vblanks(5 * 60); // five seconds: the song's two orders take 1.92 s
  std::size_t sounding_from = tone_song_order_frames + 100;
  std::size_t end = sound().size() / 2;
  int longest = longest_quiet_run(sound(), sounding_from, end);
  if (GetParam().gap_after_the_loop) {
    EXPECT_GT(longest, tone_song_order_frames - 2000) << "order 0 plays again after the loop";
  } else {
    // A square wave at 440 Hz never rests near zero for long; 2 ms would be a break.
    EXPECT_LT(longest, frames_per_second / 500);
  }
  EXPECT_TRUE(has_sound(sound(), end - 1000, end)) << "the song never ends";
  EXPECT_EQ(xm_get_output_stats().short_mixes, 0);
  xm_free_song(song);
}

INSTANTIATE_TEST_SUITE_P(RestartPositions, XmPlayerLoopTest,
                         ::testing::Values(loop_case{1, false}, loop_case{0, true}),
                         [](const ::testing::TestParamInfo<loop_case> &info) {
                           return "RestartAtOrder" + std::to_string(info.param.restart_position);
                         });

TEST_F(XmPlayerTest, FreeStopsTheMixingOfTheSong) {
  ASSERT_TRUE(xm_init_output(44100, 0));
  xm_song song = xm_load_song(file("song.xm", as_string(tone_song())).c_str(), nullptr);
  xm_play(song);
  mix_vblanks(90);
  ASSERT_TRUE(has_sound(sound(), 0, sound().size() / 2));
  std::size_t before = sound().size() / 2;
  EXPECT_TRUE(xm_free_song(song));
  mix_vblanks(30); // the output still runs, silently, and touches no freed song
  EXPECT_EQ(sound().size() / 2, before + 30 * frames_per_vblank);
  EXPECT_FALSE(has_sound(sound(), before, sound().size() / 2));
  EXPECT_FALSE(xm_free_song(nullptr));
}

TEST_F(XmPlayerTest, CloseOutputStopsTheHostsAudio) {
  ASSERT_TRUE(xm_init_output(44100, 0));
  EXPECT_TRUE(host_->observations().audio_open);
  xm_song song = xm_load_song(file("song.xm", as_string(tone_song())).c_str(), nullptr);
  xm_play(song);
  xm_close_output();
  EXPECT_FALSE(host_->observations().audio_open);
  mix_vblanks(5);
  EXPECT_TRUE(sound().empty());
  EXPECT_FALSE(xm_play(song)) << "no output to play on";
  EXPECT_TRUE(xm_free_song(song));
  xm_close_output(); // a second close does nothing
}

TEST_F(XmPlayerTest, InitOutputFailsWithoutADeviceOrARate) {
  EXPECT_FALSE(xm_init_output(0, 0));
  EXPECT_FALSE(host_->observations().audio_open);
  ASSERT_TRUE(xm_init_output(22050, 0)) << "the device takes the rate the intro asks for";
  EXPECT_EQ(host_->sound_rate(), 22050);
  xm_close_output();
  no_device_ = true;
  use_host({});
  EXPECT_FALSE(xm_init_output(44100, 0));
  EXPECT_FALSE(host_->observations().audio_open);
}

TEST(XmPlayerWithoutCallbacks, NothingOpensOrLoads) {
  // A process of its own, where no callbacks were ever installed.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string directory = test_support::make_temporary_directory();
  std::string path = directory + "/song.xm";
  test_support::write_file(path, as_string(tone_song()));
  EXPECT_EXIT(
      {
        test_support::test_host_settings settings;
        settings.sound_device = true;
        test_support::test_host host(settings);
        platform::set_current_host(&host);
        // A set with a missing callback installs none.
        xm_set_file_callbacks(tracked_open, tracked_close, tracked_read, nullptr, tracked_tell);
        bool opened = xm_init_output(44100, 0);
        bool loaded = xm_load_song(path.c_str(), nullptr) != nullptr;
        std::exit(opened || loaded || host.observations().audio_open || g_files.opens ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
  test_support::remove_tree(directory);
}

struct refused_file {
  const char *what;
  std::string bytes;
  enum kind { regular, directory, fifo, over_the_bound } kind = regular;
};

std::vector<refused_file> refused_files() {
  std::vector<std::uint8_t> song = tone_song();
  std::mt19937 random(20240611);
  std::string noise(4096, '\0');
  for (char &c : noise)
    c = char(random());
  return {
      {"an empty file", ""},
      {"only the first 16 bytes of the signature", "Extended Module:"},
      {"the signature alone", "Extended Module: "},
      {"the signature in lower case", "extended module: " + as_string(song).substr(17)},
      {"a ProTracker module", as_string(protracker_module())},
      {"random bytes", noise},
      {"the signature before random bytes", "Extended Module: " + noise},
      {"an Extended Module after one byte", " " + as_string(song)},
      {"a directory", "", refused_file::directory},
      // Opening one would wait for a writer that never comes.
      {"a FIFO with no writer", "", refused_file::fifo},
      // Refused unread: the bytes it begins with are only the song's first 64 KiB or less.
      {"an Extended Module grown to 512 MiB", as_string(song), refused_file::over_the_bound},
  };
}

TEST_F(XmPlayerTest, RefusesWhatIsNotAnExtendedModuleAndClosesIt) {
  for (const refused_file &refused : refused_files()) {
    SCOPED_TRACE(refused.what);
    std::string path = directory_ + "/kavrin.dat";
    std::filesystem::remove_all(path);
    if (refused.kind == refused_file::directory)
      std::filesystem::create_directory(path);
    else if (refused.kind == refused_file::fifo)
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    else
      test_support::write_file(path, refused.bytes);
    if (refused.kind == refused_file::over_the_bound) // sparse: no disk space
      std::filesystem::resize_file(path, std::uintmax_t(512) << 20);
    g_files = tracked_files();
    EXPECT_EQ(xm_load_song(path.c_str(), nullptr), nullptr);
    EXPECT_EQ(g_files.opens, g_files.closes);
    if (refused.kind != refused_file::regular) {
      EXPECT_EQ(g_files.opens, 0) << "opened and read";
    }
  }
}

// A stream that only the open callback knows, as on Windows and in the browser, where nothing
// measures a file before it is read: a module followed by zeros up to `size` bytes, or without
// end. An endless one stops after twice the bound all the same, so that a player that reads on
// fails the test instead of filling the memory.
struct module_stream {
  std::vector<std::uint8_t> module;
  std::uint64_t size = 0;
  std::uint64_t served = 0;
  bool open = false;
};
module_stream g_stream;
const std::uint64_t endless = ~std::uint64_t(0);
const std::uint64_t stream_stop = 2 * xm::largest_module;

xm_file_handle stream_open(const char *name) {
  if (std::string(name) != "a stream" || g_stream.open)
    return 0;
  g_stream.open = true;
  g_stream.served = 0;
  return 5;
}
int stream_close(xm_file_handle handle) {
  if (handle != 5 || !g_stream.open)
    return -1;
  g_stream.open = false;
  return 0;
}
int stream_read(void *buffer, int count, xm_file_handle handle) {
  if (handle != 5 || count <= 0)
    return 0;
  const std::uint64_t end = std::min(g_stream.size, stream_stop);
  const int n = int(std::min<std::uint64_t>(std::uint64_t(count), end - g_stream.served));
  auto *bytes = static_cast<std::uint8_t *>(buffer);
  std::fill_n(bytes, n, std::uint8_t(0));
  if (g_stream.served < g_stream.module.size())
    std::copy_n(g_stream.module.begin() + std::ptrdiff_t(g_stream.served),
                std::min<std::uint64_t>(std::uint64_t(n), g_stream.module.size() - g_stream.served),
                bytes);
  g_stream.served += std::uint64_t(n);
  return n;
}
int stream_seek(xm_file_handle, int, signed char) { return -1; }
int stream_tell(xm_file_handle handle) { return handle == 5 ? int(g_stream.served) : -1; }

// The bound holds while the file is read: exactly the largest module is taken, one byte more is
// refused, and an endless stream is read no further than one piece (64 KiB) past the bound.
TEST_F(XmPlayerTest, ReadsNoFurtherThanTheLargestModuleThroughTheCallbacks) {
  struct stream_case {
    const char *what;
    std::uint64_t size;
    bool loads;
  };
  const stream_case cases[] = {
      {"the module alone", tone_song().size(), true},
      {"the module padded to the largest size", xm::largest_module, true},
      {"one byte over the largest size", xm::largest_module + 1, false},
      {"an endless stream", endless, false},
  };
  xm_set_file_callbacks(stream_open, stream_close, stream_read, stream_seek, stream_tell);
  g_stream.module = tone_song();
  for (const stream_case &c : cases) {
    SCOPED_TRACE(c.what);
    g_stream.size = c.size;
    xm_song song = xm_load_song("a stream", nullptr);
    EXPECT_EQ(song != nullptr, c.loads);
    EXPECT_FALSE(g_stream.open) << "the stream is closed again";
    EXPECT_LE(g_stream.served, xm::largest_module + 64 * 1024) << "read on past the bound";
    if (c.size != endless) {
      EXPECT_EQ(g_stream.served, std::min(c.size, xm::largest_module + 1));
    }
    xm_free_song(song);
  }
  g_stream = module_stream();
}

// Modules of the other tracker formats, renamed: libopenmpt plays each, and the player refuses
// each, the same way on every load.
TEST_F(XmPlayerTest, RefusesModulesOfOtherFormatsThatLibopenmptPlays) {
  const std::pair<const char *, std::vector<std::uint8_t>> modules[] = {
      {"ProTracker", protracker_module()},
      {"Scream Tracker 3", scream_tracker_module()},
      {"Impulse Tracker", impulse_tracker_module()},
  };
  for (const auto &[format, bytes] : modules) {
    SCOPED_TRACE(format);
    openmpt_module *module = openmpt_module_create_from_memory2(
        bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore,
        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(module, nullptr);
    std::vector<std::int16_t> stereo(2 * 4410);
    ASSERT_EQ(openmpt_module_read_interleaved_stereo(module, 44100, 4410, stereo.data()), 4410u);
    openmpt_module_destroy(module);
    EXPECT_TRUE(std::any_of(stereo.begin(), stereo.end(), [](std::int16_t s) { return s != 0; }));

    std::string path = file("kavrin.dat", as_string(bytes));
    for (int load = 0; load < 3; ++load) {
      g_files = tracked_files();
      EXPECT_EQ(xm_load_song(path.c_str(), nullptr), nullptr);
      EXPECT_EQ(g_files.opens, 1);
      EXPECT_EQ(g_files.closes, 1);
    }
  }
}

TEST_F(XmPlayerTest, RefusesAMissingFile) {
  EXPECT_EQ(xm_load_song((directory_ + "/missing.xm").c_str(), nullptr), nullptr);
  EXPECT_EQ(xm_load_song(nullptr, nullptr), nullptr);
  EXPECT_EQ(g_files.opens, 0);
}

// The installed program's search: a relative name that does not open as it is given is looked
// for in the search folders, in order; a file that opens is the one, whatever it holds.
TEST_F(XmPlayerTest, ARelativeNameNotFoundAsGivenIsLookedForInTheSearchFolders) {
  ASSERT_TRUE(xm_init_output(44100, 0));
  const std::string name = "search-" + std::to_string(::getpid()) + ".xm"; // not in this folder
  const std::string empty_folder = directory_ + "/empty";
  std::filesystem::create_directory(empty_folder);
  file(name, as_string(tone_song()));

  EXPECT_EQ(xm_load_song(name.c_str(), nullptr), nullptr) << "no search folders: this one only";

  xm::set_search_folders({empty_folder, directory_});
  xm_song song = xm_load_song(name.c_str(), nullptr);
  EXPECT_NE(song, nullptr) << "found in the second folder";
  xm_free_song(song);
  EXPECT_EQ(xm_load_song((empty_folder + "/" + name).c_str(), nullptr), nullptr)
      << "a full path is not searched";
  EXPECT_EQ(xm_load_song("", nullptr), nullptr);

  // One in this folder is the one, even when it is not a module.
  test_support::write_file(name, as_string(protracker_module()));
  g_files = tracked_files();
  EXPECT_EQ(xm_load_song(name.c_str(), nullptr), nullptr);
  EXPECT_EQ(g_files.opens, 1);
  std::remove(name.c_str());
  xm::set_search_folders({});
  EXPECT_EQ(g_files.opens, g_files.closes);
}

// Loads a damaged module; if the player takes it, plays a little of it and frees it. The file
// must be closed either way.
void load_and_play_damaged(XmPlayerTest *, const std::string &path, int vblanks,
                           test_support::test_host &host, int &loaded) {
  g_files = tracked_files();
  xm_song song = xm_load_song(path.c_str(), nullptr);
  EXPECT_EQ(g_files.opens, 1);
  EXPECT_EQ(g_files.closes, 1);
  if (!song)
    return;
  ++loaded;
  EXPECT_TRUE(xm_play(song));
  for (int i = 0; i < vblanks; ++i)
    host.wait_vertical_blank();
  EXPECT_TRUE(xm_free_song(song));
}

std::string kavrin_module() {
  return test_support::read_file(std::string(BREVANTIC_SOURCE_DIR) + "/kavrin.dat");
}

// A module cut short plays what it has, as trackers and libopenmpt play the many modules found
// in the wild a few bytes short. kavrin.dat's last sample is its last 256 bytes.
TEST_F(XmPlayerTest, AModuleCutShortPlaysWhatItHas) {
  const std::string whole = kavrin_module();
  ASSERT_EQ(whole.size(), 116317u);
  const struct {
    const char *what;
    std::size_t cut;
  } cuts[] = {
      {"its last 7 bytes", 7},
      {"half its last sample", 128},
      {"its last 1%", whole.size() / 100},
  };
  for (const auto &cut : cuts) {
    SCOPED_TRACE(cut.what);
    use_host({});
    ASSERT_TRUE(xm_init_output(44100, 0));
    std::string path = file("cut.xm", whole.substr(0, whole.size() - cut.cut));
    g_files = tracked_files();
    xm_song song = xm_load_song(path.c_str(), nullptr);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(g_files.opens, 1);
    EXPECT_EQ(g_files.closes, 1);
    ASSERT_TRUE(xm_play(song));
    mix_vblanks(120);
    EXPECT_TRUE(has_sound(sound(), 0, sound().size() / 2));
    EXPECT_TRUE(xm_free_song(song));
  }
}

// Cut anywhere, a module loads exactly when libopenmpt decodes what is left, and either way the
// player closes the file, plays without harm and frees the song.
TEST_F(XmPlayerTest, EveryPrefixOfAModuleLoadsJustWhenLibopenmptDecodesIt) {
  ASSERT_TRUE(xm_init_output(44100, 0));
  const std::string modules[] = {as_string(tone_song()), kavrin_module()};
  std::string path = directory_ + "/cut.xm";
  for (const std::string &whole : modules) {
    ASSERT_GT(whole.size(), 500u);
    int loaded = 0, accepted = 0;
    // Every length of the small song's first 400 bytes (its headers) and every 7th after; every
    // 401st of the big one (its patterns end at 10563); every 7th of the last 300; the whole.
    const bool big = whole.size() >= 20000;
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length < whole.size(); length += length + 300 >= whole.size() ? 7
                                                                  : big                        ? 401
                                                                  : length < 400               ? 1
                                                                                               : 7)
      lengths.push_back(length);
    lengths.push_back(whole.size());
    for (std::size_t length : lengths) {
      SCOPED_TRACE(length);
      std::string prefix = whole.substr(0, length);
      test_support::write_file(path, prefix);
      bool decodes = length >= 17 && libopenmpt_accepts(prefix);
      accepted += decodes;
      load_and_play_damaged(this, path, 3, *host_, loaded);
      EXPECT_EQ(loaded, accepted);
      if (HasFailure())
        break;
    }
    // Most cuts past the patterns still play, and whole songs always do.
    EXPECT_GT(accepted, 100);
  }
  EXPECT_EQ(xm_get_output_stats().short_mixes, 0);
}

TEST_F(XmPlayerTest, ModulesWithFlippedBytesAreRefusedOrPlayed) {
  ASSERT_TRUE(xm_init_output(44100, 0));
  std::vector<std::uint8_t> whole = tone_song();
  std::string path = directory_ + "/flipped.xm";
  std::mt19937 random(1234);
  int loaded = 0;
  for (int variant = 0; variant < 400; ++variant) {
    std::vector<std::uint8_t> bytes = whole;
    int flips = 1 + int(random() % 8);
    for (int i = 0; i < flips; ++i) {
      // Mostly past the signature, where the player has to rely on libopenmpt.
      std::size_t at =
          variant % 10 == 0 ? random() % bytes.size() : 17 + random() % (bytes.size() - 17);
      bytes[at] ^= std::uint8_t(1u << (random() % 8));
    }
    SCOPED_TRACE(variant);
    test_support::write_file(path, as_string(bytes));
    load_and_play_damaged(this, path, 20, *host_, loaded);
    if (HasFailure())
      break;
  }
  EXPECT_GT(loaded, 0);
}

} // namespace

namespace {

// The same song gives the same samples on every play: nothing random (such as dither) is mixed
// in, so a recorded run can be repeated byte for byte.
TEST_F(XmPlayerTest, TheSameSongMixesToTheSameSamplesEveryTime) {
  std::string path = file("song.xm", as_string(tone_song()));
  std::vector<std::int16_t> plays[2];
  for (std::vector<std::int16_t> &play : plays) {
    use_host({});
    ASSERT_TRUE(xm_init_output(44100, 0));
    xm_song song = xm_load_song(path.c_str(), nullptr);
    ASSERT_NE(song, nullptr);
    ASSERT_TRUE(xm_play(song));
    mix_vblanks(120);
    xm_free_song(song);
    play = sound();
  }
  ASSERT_TRUE(has_sound(plays[0], 0, plays[0].size() / 2));
  EXPECT_TRUE(plays[0] == plays[1]);
}

} // namespace
