#include "media/wav_file.h"
#include "support/bmp_file.h"
#include "support/whole_run.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

std::uint32_t u32_at(const std::vector<std::uint8_t> &bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

std::uint16_t u16_at(const std::vector<std::uint8_t> &bytes, std::size_t at) {
  return std::uint16_t(bytes[at] | bytes[at + 1] << 8);
}

TEST(WavFile, HeaderSizesFollowWhatWasAppended) {
  std::string folder = make_temporary_directory();
  std::string path = folder + "/music.wav";
  media::wav_file wav;
  ASSERT_TRUE(media::open_wav(wav, path, 44100));
  const std::int16_t sound[] = {1, -1, 32767, -32768, 258, -2};
  media::append_wav(wav, sound, 3);
  media::append_wav_silence(wav, 5000); // more than one buffer of silence
  media::append_wav(wav, sound, 0);
  ASSERT_TRUE(media::finish_wav(wav));

  std::vector<std::uint8_t> bytes = test_support::read_file_bytes(path);
  ASSERT_EQ(bytes.size(), 44u + 5003u * 4u);
  EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
  EXPECT_EQ(u32_at(bytes, 4), bytes.size() - 8);
  EXPECT_EQ(std::memcmp(bytes.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(u32_at(bytes, 16), 16u);
  EXPECT_EQ(u16_at(bytes, 20), 1u); // PCM
  EXPECT_EQ(u16_at(bytes, 22), 2u); // stereo
  EXPECT_EQ(u32_at(bytes, 24), 44100u);
  EXPECT_EQ(u32_at(bytes, 28), 44100u * 4);
  EXPECT_EQ(u16_at(bytes, 32), 4u);
  EXPECT_EQ(u16_at(bytes, 34), 16u);
  EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
  EXPECT_EQ(u32_at(bytes, 40), 5003u * 4);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(std::int16_t(u16_at(bytes, 44 + 2 * i)), sound[i]);
  for (std::size_t at = 44 + 12; at < bytes.size(); ++at)
    ASSERT_EQ(bytes[at], 0) << at;
  remove_tree(folder);
}

TEST(WavFile, AFolderThatIsMissingRefusesTheFile) {
  media::wav_file wav;
  EXPECT_FALSE(media::open_wav(wav, "/nonexistent-folder/music.wav", 44100));
  EXPECT_FALSE(media::finish_wav(wav));
}

} // namespace
