// The resource compiler: the fixture list built into this program, and lists it must refuse.
#include "support/packed_dib.h"
#include "user32/resources.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace platform {
// The array's bound is unknown here, so its length has to come from the separate count. The extern
// is needed because a const at namespace scope is otherwise private to its own source file.
extern const resource fixture_resources[];
extern const std::size_t fixture_resource_count;
} // namespace platform

namespace {

namespace fs = std::filesystem;

// A file that can't be opened gives an empty string, not an error, so callers must check the size
// or the content.
std::string file_bytes(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces any earlier content. The temporary stream closes at the end of the statement, so the
// bytes are on file before the tool is started.
void write_bytes(const fs::path &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

const fs::path fixture_folder = fs::path(BREVANTIC_SOURCE_DIR) / "tests/fixtures/resources";

TEST(embed_resources, TheFixtureListIsBuiltIn) {
  struct expected_entry {
    const char *type;
    const char *name;
    const char *file;
    std::size_t skipped; // the BMP file header is not part of a bitmap resource
  };
  // Entries are compared by position, so the order matters. One file appears under two names, and
  // 3224BPP shows that a name may begin with digits.
  const expected_entry expected[] = {
      {"BITMAP", "CHECKER", "checker.bmp", 14},
      {"BITMAP", "wide_strip", "wide_strip.bmp", 14},
      {"BITMAP", "3224BPP", "wide_strip.bmp", 14},
      {"ICON", "FIXTURE_ICON", "fixture.ico", 0},
  };
  // Stops on a different count, since the loop would otherwise read past the end of the shorter
  // table.
  ASSERT_EQ(platform::fixture_resource_count, std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const platform::resource &entry = platform::fixture_resources[i];
    SCOPED_TRACE(expected[i].name);
    EXPECT_STREQ(entry.type, expected[i].type);
    EXPECT_STREQ(entry.name, expected[i].name);
    std::string file = file_bytes(fixture_folder / expected[i].file);
    // Also catches an unreadable fixture, whose size is 0, and keeps substr from throwing on a
    // start beyond the end.
    ASSERT_GT(file.size(), expected[i].skipped);
    // Built with an explicit size because the data may contain zero bytes, which would cut a C
    // string short.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(entry.data), entry.size),
              file.substr(expected[i].skipped));
  }
}

// Runs the tool on a list written into a fresh folder, with the files given beside it.
class embed_resources_run : public ::testing::Test {
protected:
  void SetUp() override {
    // A writable array, because mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/embed_resources_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    fs::create_directory(folder_ / "resources");
    write_bytes(folder_ / "resources/checker.bmp", file_bytes(fixture_folder / "checker.bmp"));
    write_bytes(folder_ / "resources/fixture.ico", file_bytes(fixture_folder / "fixture.ico"));
    // This file really exists one level above the list, so refusing "../outside.bmp" must come
    // from the path and not from a missing file.
    write_bytes(folder_ / "outside.bmp", file_bytes(fixture_folder / "checker.bmp"));
  }

  void TearDown() override { fs::remove_all(folder_); }

  // The tool's exit status; its complaint is in error_.
  int compile(const std::string &list) {
    write_bytes(folder_ / "resources/list.rc", list);
    // The child sends its stderr to a file and becomes the tool; the parent waits and reads that
    // file only after the child has ended, when the text is complete.
    pid_t child = fork();
    if (child == 0) {
      std::string log = (folder_ / "stderr.txt").string();
      if (!std::freopen(log.c_str(), "w", stderr))
        _exit(127);
      std::string rc = (folder_ / "resources/list.rc").string();
      std::string out = (folder_ / "out.cpp").string();
      std::string dep = (folder_ / "out.d").string();
      execl(EMBED_RESOURCES_TOOL, EMBED_RESOURCES_TOOL, rc.c_str(), out.c_str(), dep.c_str(),
            static_cast<char *>(nullptr));
      // Reached only if execl fails. _exit skips the exit handlers and buffers copied from the
      // test program, and 127 differs from the 0 and 1 that the tests expect.
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    error_ = file_bytes(folder_ / "stderr.txt");
    // A tool killed by a signal gives -1, so a crash can't pass for a refusal.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path folder_;
  std::string error_;
};

TEST_F(embed_resources_run, RefusesListsItCannotCompile) {
  struct refusal {
    const char *name;
    std::string list;
    std::string complaint;
  };
  const refusal cases[] = {
      {"a missing file", "A BITMAP \"checker.bmp\"\nB BITMAP \"missing.bmp\"\n",
       "list.rc:2: missing.bmp: no such file"},
      {"a folder above", "A BITMAP \"../outside.bmp\"\n", "../outside.bmp: the file must lie"},
      {"a path", "A BITMAP \"sub/checker.bmp\"\n", "sub/checker.bmp: the file must lie"},
      {"a Windows path", "A BITMAP \"..\\\\outside.bmp\"\n", "the file must lie"},
      {"an absolute path", "A BITMAP \"/etc/passwd\"\n", "the file must lie"},
      {"a drive", "A BITMAP \"C:checker.bmp\"\n", "the file must lie"},
      {"an unknown type", "A CURSOR \"checker.bmp\"\n", "type CURSOR is not supported"},
      {"a numeric name", "101 ICON \"fixture.ico\"\n", "not a number"},
      {"an empty name", "\"\" ICON \"fixture.ico\"\n", "not supported"},
      {"a missing file name", "A BITMAP\n", "expected: name type \"file\""},
      {"extra words", "A BITMAP \"checker.bmp\" \"fixture.ico\"\n", "unexpected checker.bmp"},
      {"a name listed twice", "A BITMAP \"checker.bmp\"\na BITMAP \"checker.bmp\"\n",
       "list.rc:2: BITMAP a is listed twice"},
      {"an icon as a bitmap", "A BITMAP \"fixture.ico\"\n", "fixture.ico: not a BMP file"},
      {"a bitmap as an icon", "A ICON \"checker.bmp\"\n", "checker.bmp: not an ICO file"},
      {"an open string", "A BITMAP \"checker.bmp\n", "list.rc:1: a string that never ends"},
      {"an open comment", "/* all\nof it\n", "list.rc:1: a comment that never ends"},
  };
  for (const refusal &c : cases) {
    SCOPED_TRACE(c.name);
    // Exactly 1, so neither a crash nor a failed start counts as a refusal.
    EXPECT_EQ(compile(c.list), 1);
    EXPECT_NE(error_.find(c.complaint), std::string::npos) << error_;
    EXPECT_NE(error_.find("embed_resources: "), std::string::npos) << "says who complains";
  }
}

TEST_F(embed_resources_run, RefusesABitmapWhosePixelsDoNotFollowItsHeader) {
  std::string bitmap = file_bytes(fixture_folder / "checker.bmp");
  // Byte 10 is the low byte of the pixel offset in the BMP file header. The headers take 14 + 40 =
  // 54 bytes, so 60 leaves a gap of 6.
  bitmap[10] = 60; // pixels claimed 6 bytes later than the header ends
  // Moves the pixels to where the offset now points, leaving the gap as the only thing to object
  // to.
  bitmap.insert(54, 6, '\0');
  write_bytes(folder_ / "resources/gap.bmp", bitmap);
  EXPECT_EQ(compile("GAP BITMAP \"gap.bmp\"\n"), 1);
  EXPECT_NE(error_.find("gap.bmp: the pixels do not follow the header"), std::string::npos);
}

TEST_F(embed_resources_run, NamesEveryFileItReadInTheDepfile) {
  // Also shows that a LANGUAGE line is accepted without adding a resource, and that a file name
  // may stand without quotes.
  ASSERT_EQ(compile("LANGUAGE 7, 1\nA BITMAP \"checker.bmp\"\nI ICON fixture.ico\n"), 0) << error_;
  std::string depfile = file_bytes(folder_ / "out.d");
  // The colon after out.cpp marks it as the target of the rule; the other names are what it
  // depends on.
  for (const char *file :
       {"out.cpp:", "resources/list.rc", "resources/checker.bmp", "resources/fixture.ico"})
    EXPECT_NE(depfile.find(file), std::string::npos) << file << " in " << depfile;
  std::string source = file_bytes(folder_ / "out.cpp");
  // Two resources from three statements.
  EXPECT_NE(source.find("const std::size_t embedded_resource_count = 2;"), std::string::npos);
}

// A list holding only a comment is valid: the tool must succeed and write a count of 0.
TEST_F(embed_resources_run, AnEmptyListMakesAnEmptyTable) {
  ASSERT_EQ(compile("// nothing yet\n"), 0) << error_;
  EXPECT_NE(file_bytes(folder_ / "out.cpp").find("embedded_resource_count = 0;"),
            std::string::npos);
}

} // namespace
