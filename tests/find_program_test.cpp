/*
 * Checks the PATH search of find_program against a temporary tree in which just one entry named
 * tool is an executable file.
 */
#include "shared/find_program.h"
#include "support/whole_run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace {

TEST(FindProgram, FindsOnlyExecutableFilesOnThePath) {
  std::string folder = make_temporary_directory();
  std::filesystem::create_directories(folder + "/a/tool"); // a folder
  std::filesystem::create_directories(folder + "/c");
  std::ofstream(folder + "/c/tool") << "#!/bin/sh\n"; // not executable
  std::filesystem::create_directories(folder + "/d");
  std::ofstream(folder + "/d/tool") << "#!/bin/sh\n";
  std::filesystem::permissions(folder + "/d/tool", std::filesystem::perms::owner_all);
  // Copied into a string, because setenv may invalidate what getenv points to.
  std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";

  // The b folder is never made, so the search has to pass a directory, a missing folder and a
  // plain file before it reaches d.
  std::string path = folder + "/a:" + folder + "/b:" + folder + "/c:" + folder + "/d";
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(program::find_program("tool"), folder + "/d/tool");
  setenv("PATH", (folder + "/a:" + folder + "/c").c_str(), 1);
  EXPECT_EQ(program::find_program("tool"), "");
  setenv("PATH", "", 1);
  EXPECT_EQ(program::find_program("tool"), "");

  setenv("PATH", saved.c_str(), 1);
  remove_tree(folder);
}

} // namespace
