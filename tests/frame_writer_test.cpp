// The PNG frames' writer threads: every frame under its own name, whole, and the first failure
// named.
#include "capture/frame_writer.h"
#include "capture/output_layout.h"
#include "media/png_file.h"
#include "support/files.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::vector<std::uint8_t> frame_pixels(int number) {
  std::vector<std::uint8_t> rgb(8 * 4 * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i)
    rgb[i] = std::uint8_t(i * 7 + std::size_t(number) * 13);
  return rgb;
}

TEST(FrameWriter, EveryFrameAsItsOwnEncodingWhateverTheThreads) {
  for (int threads : {1, 2, 5}) {
    SCOPED_TRACE(threads);
    std::string folder = test_support::make_temporary_directory();
    capture::frame_writer writer;
    capture::start_frame_writer(writer, folder, 8, 4, threads);
    for (int number = 1; number <= 40; ++number)
      ASSERT_TRUE(capture::queue_frame(writer, number, frame_pixels(number)));
    EXPECT_EQ(capture::finish_frame_writer(writer), "");
    for (int number = 1; number <= 40; ++number) {
      std::vector<std::uint8_t> expected = media::encode_png(frame_pixels(number).data(), 8, 4, 3);
      EXPECT_EQ(test_support::read_file(folder + "/" + capture::frame_file_name(number)),
                std::string(expected.begin(), expected.end()))
          << number;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                            std::filesystem::directory_iterator()),
              40);
    test_support::remove_tree(folder);
  }
}

TEST(FrameWriter, TheFirstFileThatCannotBeWrittenIsNamedAndStopsTheQueue) {
  capture::frame_writer writer;
  capture::start_frame_writer(writer, "/nonexistent-folder", 8, 4, 2);
  bool refused = false;
  for (int number = 1; number <= 100 && !refused; ++number)
    refused = !capture::queue_frame(writer, number, frame_pixels(number));
  EXPECT_TRUE(refused);
  std::string failure = capture::finish_frame_writer(writer);
  EXPECT_EQ(failure.rfind("cannot write /nonexistent-folder/0000", 0), 0u) << failure;
  EXPECT_NE(failure.find(".png: No such file or directory"), std::string::npos) << failure;
}

} // namespace
