// Sound through SDL's disk audio driver: the real audio path, written to a file.
#include "host/sdl/sdl_host.h"
#include "support/waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/syscall.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using test_support::wait_until;

// Fills every sample with the next value of a counter from 1, so the file shows order and loss
// and silence (0) stands out.
struct counting_mixer {
  std::atomic<int> calls{0};
  std::atomic<std::int64_t> frames{0};
  std::int16_t next = 0;
  static void mix(void *user, std::int16_t *stereo, int frames) {
    auto *self = static_cast<counting_mixer *>(user);
    for (int i = 0; i < frames * 2; ++i)
      stereo[i] = ++self->next;
    self->frames += frames;
    ++self->calls;
  }
};

// The thread SDL plays the device on ("SDLAudioP…"), as a /proc/self/task folder; "" when none.
std::string audio_thread() {
  for (const auto &task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::string name;
    std::ifstream(task.path() / "comm") >> name;
    if (name.rfind("SDLAudioP", 0) == 0)
      return task.path();
  }
  return "";
}

// Whether that thread is blocked waiting for a lock: in the futex call, not in the sleep
// between buffers.
bool waits_for_a_lock(const std::string &thread) {
  long call = -1;
  std::ifstream(thread + "/syscall") >> call;
  return call == SYS_futex;
}

class SdlHostSound : public ::testing::Test {
protected:
  void SetUp() override {
    path_ = testing::TempDir() + "brevantic_disk_audio_" + std::to_string(::getpid()) + ".raw";
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", path_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    std::remove(path_.c_str());
  }
  std::string path_;
};

TEST_F(SdlHostSound, MixedSamplesReachTheDeviceInOrderAt16BitStereo) {
  counting_mixer mixer;
  {
    platform::sdl_host host(platform::sdl_host_settings{});
    ASSERT_TRUE(host.open_audio(44100, &counting_mixer::mix, &mixer));
    ASSERT_TRUE(wait_until([&] { return mixer.calls >= 4; }, 10s, 5ms));
    host.close_audio();
  }
  std::ifstream file(path_, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size() % 4, 0u);
  std::vector<std::int16_t> samples(bytes.size() / 2);
  if (!samples.empty())
    std::memcpy(samples.data(), bytes.data(), bytes.size());
  std::size_t mixed = std::size_t(mixer.frames) * 2;
  // The device plays silence until it is unpaused, and perhaps one buffer more while closing.
  std::size_t start = 0;
  while (start < samples.size() && samples[start] == 0)
    ++start;
  EXPECT_EQ(start % (1024 * 2), 0u) << "silence in whole buffers";
  std::size_t played = samples.size() - start;
  // Every mixed buffer but perhaps the last one, cut off by the close, is in the file.
  ASSERT_GE(played + 1024 * 2, mixed);
  ASSERT_LE(played, mixed + 1024 * 2);
  for (std::size_t i = 0; i < played; ++i)
    ASSERT_EQ(samples[start + i], i < mixed ? std::int16_t(i + 1) : 0) << "sample " << i;
}

TEST_F(SdlHostSound, NoMixingWhileLockedAndNoneAfterTheClose) {
  counting_mixer mixer;
  platform::sdl_host host(platform::sdl_host_settings{});
  ASSERT_TRUE(host.open_audio(44100, &counting_mixer::mix, &mixer));
  ASSERT_TRUE(wait_until([&] { return mixer.calls >= 1; }, 10s, 5ms));
  const std::string thread = audio_thread();
  ASSERT_NE(thread, "");
  host.lock_audio();
  int while_locked = mixer.calls;
  // However slowly the machine runs it, the audio thread comes to its next buffer and waits.
  EXPECT_TRUE(wait_until([&] { return waits_for_a_lock(thread); }, 10s, 1ms))
      << "the audio thread never waited for the lock";
  EXPECT_EQ(mixer.calls, while_locked);
  host.unlock_audio();
  EXPECT_TRUE(wait_until([&] { return mixer.calls > while_locked; }, 10s, 5ms));
  host.close_audio();
  // The close has ended the audio thread, so nothing can mix any more.
  EXPECT_FALSE(std::filesystem::exists(thread));
  EXPECT_EQ(audio_thread(), "");
}

TEST_F(SdlHostSound, NoDeviceMeansNoSound) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  counting_mixer mixer;
  platform::sdl_host host(platform::sdl_host_settings{});
  EXPECT_FALSE(host.open_audio(44100, &counting_mixer::mix, &mixer));
  host.close_audio(); // harmless without a device
  EXPECT_EQ(mixer.calls, 0);
}

} // namespace
