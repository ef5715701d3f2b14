// The music file callbacks against real files: open, read, seek from each origin, tell, close,
// and the failure of each.
#include "music/music.h"
#include "support/files.h"
#include "support/xm_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

class MusicFile : public ::testing::Test {
protected:
  void SetUp() override {
    directory_ = test_support::make_temporary_directory();
    ASSERT_FALSE(directory_.empty());
    path_ = directory_ + "/kavrin.dat";
    test_support::write_file(path_, "0123456789abcdefghij"); // 20 bytes
  }
  void TearDown() override {
    for (xm_file_handle handle : opened_)
      music_file_close(handle);
    test_support::remove_tree(directory_);
  }
  xm_file_handle open(const std::string &path) {
    xm_file_handle handle = music_file_open(path.c_str());
    if (handle)
      opened_.push_back(handle);
    return handle;
  }
  std::string read(xm_file_handle handle, int count) {
    std::string buffer(std::size_t(count > 0 ? count : 0) + 8, '\0');
    int got = music_file_read(buffer.data(), count, handle);
    return got >= 0 ? buffer.substr(0, std::size_t(got)) : "(negative)";
  }

  std::string directory_;
  std::string path_;
  std::vector<xm_file_handle> opened_;
};

TEST_F(MusicFile, ReadsTheFileInOrderAndShortAtItsEnd) {
  xm_file_handle file = open(path_);
  ASSERT_NE(file, 0u);
  EXPECT_EQ(read(file, 4), "0123");
  EXPECT_EQ(music_file_tell(file), 4);
  EXPECT_EQ(read(file, 10), "456789abcd");
  EXPECT_EQ(read(file, 100), "efghij");
  EXPECT_EQ(read(file, 5), "");
  EXPECT_EQ(music_file_tell(file), 20);
}

struct seek_case {
  const char *name;
  int start; // position before the seek
  int offset;
  signed char origin;
  int result_zero; // 1: the seek succeeds
  int position;    // where the next read starts when it succeeds
};

class MusicFileSeek : public MusicFile, public ::testing::WithParamInterface<seek_case> {};

TEST_P(MusicFileSeek, MovesTheReadPosition) {
  const seek_case &c = GetParam();
  xm_file_handle file = open(path_);
  ASSERT_NE(file, 0u);
  ASSERT_EQ(music_file_seek(file, c.start, 0), 0);
  int result = music_file_seek(file, c.offset, c.origin);
  if (c.result_zero) {
    EXPECT_EQ(result, 0);
    EXPECT_EQ(music_file_tell(file), c.position);
    std::string all = "0123456789abcdefghij";
    EXPECT_EQ(read(file, 3), all.substr(std::size_t(std::min(c.position, 20)), 3));
  } else {
    EXPECT_NE(result, 0);
    EXPECT_EQ(music_file_tell(file), c.start) << "a failed seek leaves the position";
  }
}

INSTANTIATE_TEST_SUITE_P(Origins, MusicFileSeek,
                         ::testing::Values(seek_case{"FromTheStart", 7, 3, 0, 1, 3},
                                           seek_case{"ForwardFromHere", 7, 5, 1, 1, 12},
                                           seek_case{"BackFromHere", 7, -7, 1, 1, 0},
                                           seek_case{"FromTheEnd", 7, -4, 2, 1, 16},
                                           seek_case{"ToTheEnd", 7, 0, 2, 1, 20},
                                           seek_case{"BeforeTheStart", 7, -1, 0, 0, 0},
                                           seek_case{"BackPastTheStart", 7, -8, 1, 0, 0},
                                           seek_case{"UnknownOrigin", 7, 0, 3, 0, 0},
                                           seek_case{"NegativeOrigin", 7, 0, -1, 0, 0}),
                         [](const ::testing::TestParamInfo<seek_case> &info) {
                           return std::string(info.param.name);
                         });

TEST_F(MusicFile, OpenFailsWithZeroForWhatCannotBeOpened) {
  EXPECT_EQ(music_file_open((directory_ + "/missing.dat").c_str()), 0u);
  EXPECT_EQ(music_file_open((directory_ + "/no folder/kavrin.dat").c_str()), 0u);
  EXPECT_EQ(music_file_open(""), 0u);
  EXPECT_EQ(music_file_open(nullptr), 0u);
}

// The C library here opens a directory as a stream; nothing can be read from it.
TEST_F(MusicFile, ADirectoryReadsAsNothing) {
  std::string folder = directory_ + "/folder";
  std::filesystem::create_directory(folder);
  xm_file_handle file = open(folder);
  ASSERT_NE(file, 0u);
  EXPECT_EQ(read(file, 17), "");
  EXPECT_EQ(read(file, 1), "");
}

TEST_F(MusicFile, HandlesAreDistinctAndNeverZero) {
  xm_file_handle first = open(path_);
  xm_file_handle second = open(path_);
  ASSERT_NE(first, 0u);
  ASSERT_NE(second, 0u);
  EXPECT_NE(first, second);
  EXPECT_EQ(read(first, 2), "01");
  EXPECT_EQ(read(second, 3), "012") << "each stream has its own position";
  EXPECT_EQ(read(first, 2), "23");
}

TEST_F(MusicFile, CloseSucceedsOnceAndFreesTheSlot) {
  xm_file_handle file = music_file_open(path_.c_str());
  ASSERT_NE(file, 0u);
  EXPECT_EQ(music_file_close(file), 0);
  EXPECT_EQ(music_file_close(file), -1) << "closed already";
  // Every slot can be used again.
  std::vector<xm_file_handle> handles;
  for (int i = 0; i < 8; ++i) {
    handles.push_back(music_file_open(path_.c_str()));
    EXPECT_NE(handles.back(), 0u) << i;
  }
  for (xm_file_handle handle : handles)
    EXPECT_EQ(music_file_close(handle), 0);
}

TEST_F(MusicFile, WhenEverySlotIsTakenOpenFailsWithoutLeakingAStream) {
  std::vector<xm_file_handle> handles;
  for (xm_file_handle handle; (handle = music_file_open(path_.c_str())) != 0;)
    handles.push_back(handle);
  EXPECT_GE(handles.size(), 1u);
  EXPECT_EQ(music_file_open(path_.c_str()), 0u);
  for (xm_file_handle handle : handles)
    EXPECT_EQ(music_file_close(handle), 0);
  // Under LeakSanitizer a stream opened and dropped by the refused open would show as a leak.
}

TEST_F(MusicFile, EveryCallRefusesAHandleThatIsNotOpen) {
  char buffer[4];
  for (xm_file_handle handle : {0u, 1u, 8u, 9u, 1000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(music_file_read(buffer, 4, handle), 0);
    EXPECT_NE(music_file_seek(handle, 0, 0), 0);
    EXPECT_EQ(music_file_tell(handle), -1);
    EXPECT_EQ(music_file_close(handle), -1);
  }
}

TEST_F(MusicFile, ReadsNothingForNoBytesOrANegativeCount) {
  xm_file_handle file = open(path_);
  ASSERT_NE(file, 0u);
  EXPECT_EQ(read(file, 0), "");
  EXPECT_EQ(read(file, -5), "");
  EXPECT_EQ(music_file_read(nullptr, 4, file), 0);
  EXPECT_EQ(music_file_tell(file), 0);
}

} // namespace
